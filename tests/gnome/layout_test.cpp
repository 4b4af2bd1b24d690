// The keysyms a layout types, as the GNOME desktop asks for them: the keymap's own
// names, the levels that the compositor reaches, and nothing for what it lacks.
#include "platform/gnome/layout.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>

namespace {

// The keymap of an XKB layout in the text form the compositor hands its clients.
std::string keymapOf(const char *layout) {
  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_rule_names names{"evdev", "pc105", layout, "", ""};
  xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::string text;
  if (keymap != nullptr) {
    char *written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    text = written;
    std::free(written);
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return text;
}

TEST(GnomeLayout, KeysymsOfTheLayoutByTheirOwnNames) {
  const struct {
    const char *layout;
    char32_t codePoint;
    uint32_t keysym;  // 0: no key of the layout types it
  } rows[] = {
      {"de", U'a', 'a'},         {"de", U'Z', 'Z'},   // Shift's level
      {"de", U'@', '@'},                              // the third level, AltGr+Q
      {"de", U'\u00df', 0xdf},                        // ß, a Latin-1 keysym
      {"de", U'\u20ac', 0x20ac},                      // EuroSign, not the Unicode keysym 0x10020ac
      {"de", U'\n', 0xff0d},                          // Return
      {"de", U'\t', 0xff09},                          // Tab
      {"de", U'\u00e9', 0},                           // é only through a dead key
      {"de", U'\U0001F600', 0},  {"de", U'\x01', 0},  // control characters type nothing
      {"us", U'\u00df', 0},      {"us", U'~', '~'},  {"ru", U'\u0436', 0x6d6},  // ж, Cyrillic_zhe
  };
  for (const char *layout : {"de", "us", "ru"}) {
    std::string keymap = keymapOf(layout);
    ASSERT_FALSE(keymap.empty()) << layout;
    auto keysyms = platform::gnome::layoutKeysyms(keymap);
    for (const auto &row : rows) {
      if (std::string(row.layout) != layout) continue;
      SCOPED_TRACE(std::string(layout) + " U+" +
                   std::to_string(static_cast<uint32_t>(row.codePoint)));
      EXPECT_EQ(platform::gnome::layoutKeysymFor(keysyms, row.codePoint), row.keysym);
    }
  }
}

// Where a keysym is and what reaches its level: the key (evdev code) and whether Shift
// and the third-level key are pressed for it; the level with fewest modifiers wins.
TEST(GnomeLayout, KeysOfTheLayoutWithTheModifiersOfTheirLevel) {
  const struct {
    const char *layout;
    uint32_t keysym;
    uint32_t evdev;
    bool shift, levelThree;
  } rows[] = {
      {"us", 'a', 30, false, false},    {"us", 'A', 30, true, false},
      {"us", '!', 2, true, false},      {"us", 0xa6, 86, true, true},  // ¦: Shift+AltGr+<>
      {"us", 0xfe03, 84, false, false},  // ISO_Level3_Shift on the keymap's own key
      {"de", '@', 16, false, true},     {"de", 'Z', 21, true, false},  // Q and Y swapped
  };
  for (const char *layout : {"us", "de"}) {
    auto keys = platform::gnome::layoutKeys(keymapOf(layout));
    for (const auto &row : rows) {
      if (std::string(row.layout) != layout) continue;
      SCOPED_TRACE(std::string(layout) + " keysym " + std::to_string(row.keysym));
      auto at = keys.find(row.keysym);
      ASSERT_NE(at, keys.end());
      EXPECT_EQ(at->second.evdevCode, row.evdev);
      EXPECT_EQ(at->second.shift, row.shift);
      EXPECT_EQ(at->second.levelThree, row.levelThree);
    }
  }
  EXPECT_EQ(platform::gnome::layoutKeys(keymapOf("us")).count(0xdf), 0u) << "no ß on us";
}

}  // namespace
