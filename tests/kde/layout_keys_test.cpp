// The key and level of each character in real layouts, compiled by xkbcommon from
// XKB's data as KWin compiles them.
#include "platform/kde/layout_keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/desktop/evdev_codes.h"

namespace platform::kde {
namespace {

std::string keymapOf(const char *layout) {
  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_rule_names names{"evdev", "pc105", layout, "", ""};
  xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::string text;
  if (keymap != nullptr) {
    char *got = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    text = got;
    std::free(got);
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return text;
}

struct Case {
  const char *layout;
  char32_t character;
  std::optional<LevelKey> key;
};

TEST(LayoutKeys, EachCharacterOnItsKeyAndLevel) {
  const Case cases[] = {
      {"us", U'a', LevelKey{KEY_A, false, false}},
      {"us", U'A', LevelKey{KEY_A, true, false}},
      {"us", U'@', LevelKey{KEY_2, true, false}},
      {"us", U'\n', LevelKey{KEY_ENTER, false, false}},
      {"us", U'\t', LevelKey{KEY_TAB, false, false}},
      {"us", U'ä', std::nullopt},
      // The German layout: Z and Y swapped, the third level by AltGr.
      {"de", U'z', LevelKey{KEY_Y, false, false}},
      {"de", U'y', LevelKey{KEY_Z, false, false}},
      {"de", U'@', LevelKey{KEY_Q, false, true}},
      {"de", U'€', LevelKey{KEY_E, false, true}},
      {"de", U'\\', LevelKey{KEY_MINUS, false, true}},
      {"de", U'ß', LevelKey{KEY_MINUS, false, false}},
      {"de", U'Ä', LevelKey{KEY_APOSTROPHE, true, false}},
      // A dead key types nothing alone.
      {"de", U'^', std::nullopt},
  };
  for (const Case &c : cases) {
    LayoutKeys keys;
    ASSERT_TRUE(keys.load(keymapOf(c.layout), 0));
    auto key = keys.find(c.character);
    SCOPED_TRACE(std::string(c.layout) + " U+" +
                 std::to_string(static_cast<unsigned>(c.character)));
    ASSERT_EQ(key.has_value(), c.key.has_value());
    if (key) {
      EXPECT_EQ(key->evdev, c.key->evdev);
      EXPECT_EQ(key->shift, c.key->shift);
      EXPECT_EQ(key->levelThree, c.key->levelThree);
    }
  }
}

TEST(LayoutKeys, TheThirdLevelKeyIsTheLayouts) {
  LayoutKeys german;
  ASSERT_TRUE(german.load(keymapOf("de"), 0));
  EXPECT_EQ(german.levelThreeKey(), KEY_RIGHTALT);
  // The US layout has only the keymap's own key for it, which nothing there needs.
  LayoutKeys us;
  ASSERT_TRUE(us.load(keymapOf("us"), 0));
  EXPECT_NE(us.levelThreeKey(), KEY_RIGHTALT);
}

// The second layout of a keymap is read when it is the one in use.
TEST(LayoutKeys, TheLayoutInUseOfSeveral) {
  LayoutKeys keys;
  ASSERT_TRUE(keys.load(keymapOf("us,de"), 1));
  auto z = keys.find(U'z');
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->evdev, KEY_Y);
  // AltGr selects the third level in that layout, not in the first.
  auto at = keys.find(U'@');
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->evdev, KEY_Q);
  EXPECT_TRUE(at->levelThree);
  EXPECT_EQ(keys.levelThreeKey(), KEY_RIGHTALT);
}

}  // namespace
}  // namespace platform::kde
