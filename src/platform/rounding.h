// Rounding to the nearest integer with halves away from zero, exact for every double
// whatever C library is linked: MinGW's round() gives 1 for the largest double below
// one half, which would move the pointer by a pixel that was never asked for.
#pragma once

#include <cmath>

namespace platform {

// The nearest integer to `x`, halves away from zero, as a double; -0.0, the infinities
// and NaN come back as they are, and the sign of a result of zero is `x`'s.
inline double roundHalfAwayFromZero(double x) {
  const double whole = std::trunc(x);
  // Exact for every finite x, whose fraction is made of its own low bits; an infinity
  // gives NaN here, which neither comparison takes.
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1.0;
  if (fraction <= -0.5) return whole - 1.0;
  return whole;
}

}  // namespace platform
