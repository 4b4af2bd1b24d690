// The shortest decimal digits that read back as a double, by exact integer arithmetic,
// so that no C library's conversions (whose rounding differs between systems) decide.
#pragma once

namespace json {

// A positive value d1.d2...dn x 10^exponent, as its significant digits d1 d2 ... dn.
struct Decimal {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

// For a positive finite value: the fewest significant digits that a correctly
// rounding reader turns back into the value; among those, the nearest to it (ties to
// an even last digit).
Decimal shortestDecimal(double value);

}  // namespace json
