// Relative pointer motion clamped to the desktop, and scroll-wheel input in pixels.
#pragma once

#include "platform/quartz/quartz.h"

namespace synth {

// The smallest rectangle enclosing every active display; the null rectangle when
// no display is active.
CGRect desktopBounds();

// Moves from the cursor's present location by (dx, dy), kept within the desktop
// (far edges max - 1), and posts that motion with the requested deltas.
void relativeMove(double dx, double dy);

// One pixel-unit scroll-wheel event: dy vertically, dx horizontally.
void scroll(double dx, double dy);

}  // namespace synth
