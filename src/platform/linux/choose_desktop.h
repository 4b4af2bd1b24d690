// Which real desktop inputsynth drives on Linux, chosen once at start-up.
#pragma once

namespace platform {

// Installs the desktop to drive, and the channel's last step that releases what it
// holds: the Wayland compositor that WAYLAND_DISPLAY names when it offers the
// virtual pointer and keyboard; else the X display, when one takes XTest input;
// else a desktop where events go nowhere and accessibility is false.
void chooseDesktop();

}  // namespace platform
