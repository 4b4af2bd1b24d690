// Scan codes from the Linux input codes of the one key position table: the two
// numberings agree for the keys of the first PC keyboards and differ beyond them.
#include "platform/windows/scan_codes.h"

#include <array>

#include "platform/evdev_codes.h"
#include "platform/key_positions.h"

namespace platform::windows {

namespace {

struct Later {
  uint16_t evdev;
  ScanCode scan;
};

// The keys added after the first PC keyboards: most behind the E0 prefix.
constexpr std::array kLaterKeys{
    Later{KEY_KPENTER, {0x1c, true}},  Later{KEY_RIGHTCTRL, {0x1d, true}},
    Later{KEY_KPSLASH, {0x35, true}},  Later{KEY_RIGHTALT, {0x38, true}},
    Later{KEY_HOME, {0x47, true}},     Later{KEY_UP, {0x48, true}},
    Later{KEY_PAGEUP, {0x49, true}},   Later{KEY_LEFT, {0x4b, true}},
    Later{KEY_RIGHT, {0x4d, true}},    Later{KEY_END, {0x4f, true}},
    Later{KEY_DOWN, {0x50, true}},     Later{KEY_PAGEDOWN, {0x51, true}},
    Later{KEY_INSERT, {0x52, true}},   Later{KEY_DELETE, {0x53, true}},
    Later{KEY_MUTE, {0x20, true}},     Later{KEY_VOLUMEDOWN, {0x2e, true}},
    Later{KEY_VOLUMEUP, {0x30, true}}, Later{KEY_KPEQUAL, {0x59, false}},
    Later{KEY_LEFTMETA, {0x5b, true}}, Later{KEY_RIGHTMETA, {0x5c, true}},
    Later{KEY_F13, {0x64, false}},     Later{KEY_F14, {0x65, false}},
    Later{KEY_F15, {0x66, false}},     Later{KEY_F16, {0x67, false}},
    Later{KEY_F17, {0x68, false}},     Later{KEY_F18, {0x69, false}},
    Later{KEY_F19, {0x6a, false}},     Later{KEY_F20, {0x6b, false}},
};

}  // namespace

ScanCode scanCodeFor(CGKeyCode code) {
  uint16_t evdev = evdevKey(code);
  // Escape to F12: the Linux code is the scan code.
  if (evdev >= KEY_ESC && evdev <= KEY_F12) return {evdev, false};
  for (const Later &key : kLaterKeys) {
    if (key.evdev == evdev) return key.scan;
  }
  return {};
}

}  // namespace platform::windows
