// The one table of key positions: a few known places in every numbering, each key once
// in each, the keys a PC keyboard lacks absent, and the numberings agreeing where they
// must.
#include "platform/desktop/key_positions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/desktop/evdev_codes.h"
#include "platform/quartz/keycodes.h"

namespace {

TEST(KeyPositions, KnownKeysSitWhereAPcKeyboardHasThem) {
  struct Row {
    CGKeyCode code;
    uint16_t evdev;
    const char *xkbName;
    uint16_t windowsScan;
  };
  const Row rows[] = {
      {kVK_ANSI_A, KEY_A, "AC01", 0x1e},                // code 0: the key left of S
      {kVK_ANSI_Grave, KEY_GRAVE, "TLDE", 0x29},        // left of 1
      {kVK_Delete, KEY_BACKSPACE, "BKSP", 0x0e},        // left of Return, not the PC's Delete
      {kVK_ForwardDelete, KEY_DELETE, "DELE", 0xe053},  // an arrow block key: E0
      {kVK_Command, KEY_LEFTMETA, "LWIN", 0xe05b},      // Command is Super
      {kVK_RightOption, KEY_RIGHTALT, "RALT", 0xe038},  // Option is Alt; the right one is E0
      {kVK_RightControl, KEY_RIGHTCTRL, "RCTL", 0xe01d},
      {kVK_F13, KEY_F13, "FK13", 0x64},  // beyond F12 the codes are not contiguous
      {kVK_ANSI_KeypadEnter, KEY_KPENTER, "KPEN", 0xe01c},
      {kVK_ANSI_KeypadClear, KEY_NUMLOCK, "NMLK", 0x45},
      {kVK_Mute, KEY_MUTE, "MUTE", 0xe020},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    const platform::KeyPosition *key = platform::keyPosition(row.code);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->code, row.code);
    EXPECT_EQ(key->evdev, row.evdev);
    EXPECT_EQ(platform::evdevKey(row.code), row.evdev);
    EXPECT_STREQ(key->xkbName, row.xkbName);
    EXPECT_EQ(key->windowsScan, row.windowsScan);
  }
}

TEST(KeyPositions, KeysThatAPcKeyboardLacksHaveNoRow) {
  struct Gap {
    unsigned code;
    const char *what;
  };
  const Gap gaps[] = {
      {kVK_Function, "Fn"},        {0x0A, "the ISO section key"},
      {0x5D, "JIS Yen"},           {0x5E, "JIS Underscore"},
      {0x5F, "JIS keypad comma"},  {0x66, "JIS Eisu"},
      {0x68, "JIS Kana"},          {0x7F, "the last slot, unused"},
      {0x80, "beyond every code"}, {0xFFFF, "beyond every code"},
  };
  for (const Gap &gap : gaps) {
    const auto code = static_cast<CGKeyCode>(gap.code);
    EXPECT_EQ(platform::keyPosition(code), nullptr) << gap.what;
    EXPECT_EQ(platform::evdevKey(code), KEY_RESERVED) << gap.what;
  }
}

// A second row for a key would make two Mac keys press the same key, in every desktop
// or in one of them.
TEST(KeyPositions, NoKeyTwiceInAnyNumbering) {
  std::set<CGKeyCode> codes;
  std::map<uint16_t, CGKeyCode> evdev;
  std::map<std::string, CGKeyCode> names;
  std::map<uint16_t, CGKeyCode> scans;
  for (const platform::KeyPosition &key : platform::keyPositions()) {
    EXPECT_TRUE(codes.insert(key.code).second) << "code " << key.code << " has two rows";
    const auto [e, freshEvdev] = evdev.emplace(key.evdev, key.code);
    EXPECT_TRUE(freshEvdev) << "codes " << e->second << " and " << key.code << ": " << key.evdev;
    const auto [n, freshName] = names.emplace(key.xkbName, key.code);
    EXPECT_TRUE(freshName) << "codes " << n->second << " and " << key.code << ": " << key.xkbName;
    const auto [s, freshScan] = scans.emplace(key.windowsScan, key.code);
    EXPECT_TRUE(freshScan) << "codes " << s->second << " and " << key.code << ": "
                           << key.windowsScan;
  }
  EXPECT_EQ(codes.size(), 112U);
}

TEST(KeyPositions, EveryRowIsWholeAndFoundByItsCode) {
  for (const platform::KeyPosition &key : platform::keyPositions()) {
    SCOPED_TRACE(key.code);
    EXPECT_LT(key.code, 128) << "every macOS virtual key code is below 128";
    EXPECT_EQ(platform::keyPosition(key.code), &key);
    EXPECT_NE(key.evdev, KEY_RESERVED);
    EXPECT_NE(key.xkbName[0], '\0');
    const unsigned prefix = key.windowsScan >> 8;
    EXPECT_TRUE(prefix == 0 || prefix == 0xE0) << "prefix " << prefix;
    EXPECT_NE(key.windowsScan & 0xFF, 0) << "no scan code";
    EXPECT_LT(key.windowsScan & 0xFF, 0x80) << "a break code, not a make code";
  }
}

// The Linux codes of the first PC keyboard's keys (Esc to F12) are their scan codes;
// beyond them the two numberings part.
TEST(KeyPositions, TheFirstPcKeyboardsKeysHaveTheirLinuxCodeAsScanCode) {
  for (const platform::KeyPosition &key : platform::keyPositions()) {
    if (key.evdev < KEY_ESC || key.evdev > KEY_F12) continue;
    EXPECT_EQ(key.windowsScan, key.evdev) << "code " << key.code;
  }
}

}  // namespace
