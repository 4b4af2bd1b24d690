// Where a macOS key sits on a PC keyboard, as the scan code that Windows reads from
// that key and the virtual key that it stands for.
#pragma once

#include <cstdint>

#include "platform/quartz/quartz.h"

namespace platform::windows {

struct WindowsKey {
  uint16_t scan = 0;      // scan code set 1, as Windows takes it; 0: no such key
  bool extended = false;  // sent after an E0 prefix: KEYEVENTF_EXTENDEDKEY
  // The virtual key, the same in every layout; 0 for the keys that type characters,
  // whose virtual key the layout gives.
  uint8_t virtualKey = 0;
  // The keypad's digits and point while Num Lock is on; 0 for every other key.
  uint8_t numLocked = 0;
  friend bool operator==(WindowsKey, WindowsKey) = default;
};

// The key in the same place as this macOS virtual key.
WindowsKey keyFor(CGKeyCode code);

// Whether the key is one of Shift, Ctrl, Alt or the Windows key, left or right.
bool isModifier(WindowsKey key);

// Whether a tap of the key alone opens a menu: Alt the window's menu bar, the Windows
// key the Start menu.
bool opensMenu(WindowsKey key);

}  // namespace platform::windows
