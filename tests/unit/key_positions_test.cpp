// The one table of key positions: a few known places, no key twice, and nothing for
// codes that no PC keyboard has.
#include "platform/desktop/key_positions.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/desktop/evdev_codes.h"
#include "platform/quartz/keycodes.h"

namespace {

TEST(KeyPositions, KnownKeysSitWhereAPcKeyboardHasThem) {
  struct Row {
    CGKeyCode code;
    uint16_t evdev;
  };
  const Row rows[] = {
      {kVK_ANSI_A, KEY_A},              // code 0: the key left of S
      {kVK_ANSI_Grave, KEY_GRAVE},      // left of 1
      {kVK_Delete, KEY_BACKSPACE},      // left of Return, not the PC's Delete
      {kVK_ForwardDelete, KEY_DELETE},  //
      {kVK_Command, KEY_LEFTMETA},      // Command is Super
      {kVK_RightOption, KEY_RIGHTALT},  // Option is Alt
      {kVK_F13, KEY_F13},               // beyond F12 the codes are not contiguous
      {kVK_ANSI_KeypadClear, KEY_NUMLOCK},
      {kVK_Function, KEY_RESERVED},  // Fn has no PC key
      {0x0A, KEY_RESERVED},          // the ISO section key
      {0x66, KEY_RESERVED},          // a JIS key
      {0x7F, KEY_RESERVED},          // the last slot, unused
      {0x80, KEY_RESERVED},          // beyond the table
      {0xFFFF, KEY_RESERVED},
  };
  for (const Row &row : rows) EXPECT_EQ(platform::evdevKey(row.code), row.evdev) << row.code;
}

TEST(KeyPositions, NoTwoMacKeysShareAPosition) {
  std::map<uint16_t, CGKeyCode> seen;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const uint16_t evdev = platform::evdevKey(static_cast<CGKeyCode>(code));
    if (evdev == KEY_RESERVED) continue;
    const auto [at, fresh] = seen.emplace(evdev, static_cast<CGKeyCode>(code));
    EXPECT_TRUE(fresh) << "codes " << at->second << " and " << code << " both give " << evdev;
  }
  EXPECT_EQ(seen.size(), 112U);
}

}  // namespace

namespace {

// The merged table against the data it replaces.
TEST(KeyPositions, MergedTableKeepsEveryLinuxCode) {
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const platform::KeyPosition *row = platform::keyPosition(static_cast<CGKeyCode>(code));
    const uint16_t before = platform::evdevKey(static_cast<CGKeyCode>(code));
    if (before == KEY_RESERVED) {
      EXPECT_EQ(row, nullptr) << code;
    } else {
      ASSERT_NE(row, nullptr) << code;
      EXPECT_EQ(row->code, code);
      EXPECT_EQ(row->evdev, before) << code;
    }
  }
}

}  // namespace
