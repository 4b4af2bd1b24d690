// round() as the C standard defines it, for MinGW builds: mingw-w64's own gives 1 for
// the largest double below one half, which would make "rm" deltas of 0.49999999999999994
// move by a pixel. Linked statically, this definition is the program's round().
#include <cmath>

extern "C" double round(double x) {
  double whole = std::trunc(x);
  // Exact: a double and its integer part differ by less than one, in a representable way.
  if (std::fabs(x - whole) >= 0.5) whole += std::copysign(1.0, x);
  return whole;
}
