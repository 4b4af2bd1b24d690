// The key table's XKB names against its Linux codes: under the evdev rules, which X
// servers and compositors compile, both columns must name the same key, or "kd" would
// press one key on X11 and another on Wayland.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "platform/desktop/key_positions.h"

namespace {

// X keycodes under the evdev rules are the Linux codes moved up by 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

TEST(KeyTableNames, EachXkbNameIsTheKeyOfItsLinuxCode) {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
      xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
  ASSERT_NE(context, nullptr);
  const xkb_rule_names rules{"evdev", "pc105", "us", "", ""};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
      xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS),
      xkb_keymap_unref);
  ASSERT_NE(keymap, nullptr) << "xkb-data is needed";
  for (const platform::KeyPosition &key : platform::keyPositions()) {
    EXPECT_EQ(xkb_keymap_key_by_name(keymap.get(), key.xkbName), key.evdev + kEvdevOffset)
        << key.xkbName << ", macOS key " << key.code;
  }
}

}  // namespace
