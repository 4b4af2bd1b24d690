// Which key of an X keyboard a macOS virtual key code stands for, by XKB key name.
#pragma once

#include "platform/quartz/quartz.h"

namespace platform::x11 {

// The XKB name of the key at the same place on a PC keyboard (e.g. "AC01" for the
// A key), or null when X has no such key (Fn, and codes no keyboard has).
const char *xkbKeyName(CGKeyCode code);

}  // namespace platform::x11
