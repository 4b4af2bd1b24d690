// Where a macOS key sits on a PC keyboard, as the Linux input code of that key: the
// one table from which every real desktop's key numbering derives, so that "kd" 0 is
// the key left of S on X11, Wayland and Windows alike.
#pragma once

#include <cstdint>

#include "platform/quartz/quartz.h"

namespace platform {

// The evdev code (KEY_*) of the key at the same place as this macOS virtual key, or
// KEY_RESERVED (0) when a PC keyboard has no such key (Fn, the JIS and ISO-only keys,
// and codes no keyboard has).
uint16_t evdevKey(CGKeyCode code);

}  // namespace platform
