// Pixel scroll amounts as Windows wheel units, of which a notch of the wheel is
// WHEEL_DELTA (120) and a client scrolls three lines per notch.
#pragma once

#include <cstdint>

#include "platform/desktop/wheel.h"

namespace platform::windows {

// WHEEL_DELTA: the wheel units of one notch.
constexpr int64_t kWheelDelta = 120;
// One notch scrolls three lines in ordinary Windows clients: some 50 pixels, as one
// click does on X.
constexpr int64_t kPixelsPerWheelNotch = 50;
// One scroll event turns into this many units at most, a thousand notches: a huge
// amount scrolls far without overflowing the sums that clients keep of the units.
constexpr int64_t kMaxWheelUnitsPerScroll = 1000 * kWheelDelta;

// The wheel units of `pixels`; what is less than a unit stays carried, in pixels
// times kWheelDelta, for the next amount of that axis.
inline int64_t wheelUnits(int64_t &carried, int64_t pixels) {
  int64_t units = wheelSteps(carried, pixels * kWheelDelta, kPixelsPerWheelNotch);
  if (units > kMaxWheelUnitsPerScroll) return kMaxWheelUnitsPerScroll;
  if (units < -kMaxWheelUnitsPerScroll) return -kMaxWheelUnitsPerScroll;
  return units;
}

}  // namespace platform::windows
