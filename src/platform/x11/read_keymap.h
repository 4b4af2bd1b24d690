// The server's XKB keymap read into our own copy of it.
#pragma once

#include "platform/x11/strokes.h"

struct _XDisplay;

namespace platform::x11 {

// One round trip; an empty keymap when the server has no XKB.
Keymap readKeymap(_XDisplay *display);

}  // namespace platform::x11
