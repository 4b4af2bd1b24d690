// Where a macOS key sits on a PC keyboard, in each numbering that a real desktop
// names keys by: the one table from which every desktop's keys derive, so that "kd" 0
// is the key left of S on X11, Wayland and Windows alike.
#pragma once

#include <cstdint>
#include <span>

#include "platform/quartz/quartz.h"

namespace platform {

// One macOS key and the same place on a PC keyboard in every numbering.
struct KeyPosition {
  CGKeyCode code;        // the macOS virtual key
  uint16_t evdev;        // the Linux input code (KEY_*), as Wayland and libinput take it
  char xkbName[5];       // X11: by name, since keycodes differ between servers
  uint16_t windowsScan;  // scan code set 1, 0xE0xx for one sent after an E0 prefix
};

// Every macOS key that a PC keyboard has, once each. Fn, the ISO section key and the
// JIS keys have no row.
std::span<const KeyPosition> keyPositions();

// The row of this macOS virtual key, or null when a PC keyboard has no such key.
const KeyPosition *keyPosition(CGKeyCode code);

// The evdev code (KEY_*) of the key at the same place as this macOS virtual key, or
// KEY_RESERVED (0) when a PC keyboard has no such key.
uint16_t evdevKey(CGKeyCode code);

}  // namespace platform
