// Where a macOS key sits on a PC keyboard, as the scan code that Windows reads from
// that key: the layout then decides the character, as it does on a Mac.
#pragma once

#include <cstdint>

#include "platform/quartz.h"

namespace platform::windows {

struct ScanCode {
  uint16_t code = 0;      // scan code set 1, as Windows takes it; 0: no such key
  bool extended = false;  // sent after an E0 prefix: KEYEVENTF_EXTENDEDKEY
  friend bool operator==(ScanCode, ScanCode) = default;
};

// The scan code of the key in the same place as this macOS virtual key.
ScanCode scanCodeFor(CGKeyCode code);

}  // namespace platform::windows
