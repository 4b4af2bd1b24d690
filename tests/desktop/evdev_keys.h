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

inline Button buttonOf(uint32_t evdev) {
  return evdev == BTN_RIGHT ? Button::right : evdev == BTN_MIDDLE ? Button::middle : Button::left;
}

}  // namespace desktoptest
