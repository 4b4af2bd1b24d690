// Buttons and keys that a run killed while holding them left down on the server's
// XTest devices: the next start lets them go.
#pragma once

struct _XDisplay;

namespace platform::x11 {

// Releases every button and key that the XTest pointer and keyboard hold down now.
// Returns how many it released.
int releaseWhatXTestHolds(_XDisplay *display);

}  // namespace platform::x11
