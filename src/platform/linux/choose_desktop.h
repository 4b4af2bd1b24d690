// Which real desktop inputsynth drives on Linux, chosen once at start-up.
#pragma once

#include "platform/desktop/desktop.h"

namespace platform {

// Installs the desktop to drive, and returns it: the Wayland compositor that
// WAYLAND_DISPLAY names when it offers the virtual pointer and keyboard; else the X
// display, when one takes XTest input; else a desktop where events go nowhere and
// accessibility is false.
Desktop &chooseDesktop();

}  // namespace platform
