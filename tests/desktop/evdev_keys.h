// What an observer on a Linux desktop sees by evdev code, in the rows' terms: the key
// by its macOS virtual key code (the shared key table read backwards), the button.
#pragma once

#include <cstdint>

#include "desktop.h"
#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/key_positions.h"

namespace desktoptest {

// -1 for a key that no macOS key sits at.
inline int macKeyOf(uint32_t evdev) {
  for (const platform::KeyPosition &row : platform::keyPositions()) {
    if (row.evdev == evdev) return row.code;
  }
  return -1;
}

// Mac keys and the keys that a Linux desktop presses for them under the US layout: the
// evdev code and the keysym that it types.
struct KeyInPlace {
  int mac;
  uint32_t evdev;
  uint32_t keysym;
};
inline constexpr KeyInPlace kKeysInPlace[] = {
    {0, KEY_A, 'a'},
    {1, KEY_S, 's'},
    {12, KEY_Q, 'q'},
    {18, KEY_1, '1'},
    {36, KEY_ENTER, 0xff0d /* Return */},
    {49, KEY_SPACE, ' '},
    {50, KEY_GRAVE, '`'},
};

inline Button buttonOf(uint32_t evdev) {
  return evdev == BTN_RIGHT ? Button::right : evdev == BTN_MIDDLE ? Button::middle : Button::left;
}

}  // namespace desktoptest
