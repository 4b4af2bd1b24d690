// Rounding halves away from zero, exact at the doubles where adding one half first
// goes wrong, and the same on every C library (these tests run under Wine too).
#include "platform/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kTwo52 = 4503599627370496.0;

struct RoundCase {
  double x;
  double rounded;
  const char *why;
};

TEST(Rounding, HalvesGoAwayFromZeroAndEveryOtherDoubleToTheNearestInteger) {
  // Compared bit for bit, so that a zero's sign counts.
  const RoundCase cases[] = {
      {0.5, 1.0, "a half, up"},
      {-0.5, -1.0, "a half, down"},
      {1.5, 2.0, ""},
      {2.5, 3.0, "not to even"},
      {-2.5, -3.0, "not to even"},
      {0.7, 1.0, ""},
      {-1.3, -1.0, ""},
      {0.49999999999999994, 0.0, "the largest double below one half: x + 0.5 is 1"},
      {-0.49999999999999994, -0.0, "and its negative"},
      {0.5000000000000001, 1.0, "the smallest double above one half"},
      {kTwo52 - 0.5, kTwo52, "the last half below 2^52"},
      {-(kTwo52 - 0.5), -kTwo52, ""},
      {kTwo52 - 1.5, kTwo52 - 1.0, ""},
      {kTwo52 + 1.0, kTwo52 + 1.0, "odd and whole: x + 0.5 rounds to the even above"},
      {-(kTwo52 + 1.0), -(kTwo52 + 1.0), ""},
      {2 * kTwo52 + 2.0, 2 * kTwo52 + 2.0, "beyond 2^53"},
      {1e300, 1e300, "huge"},
      {kLargest, kLargest, "the largest double: one more would overflow"},
      {-kLargest, -kLargest, ""},
      {std::numeric_limits<double>::denorm_min(), 0.0, "the smallest double"},
      {-0.3, -0.0, "a zero keeps the sign of what was rounded"},
      {0.0, 0.0, ""},
      {-0.0, -0.0, ""},
      {kInfinity, kInfinity, ""},
      {-kInfinity, -kInfinity, ""},
  };
  for (const RoundCase &c : cases) {
    const double got = platform::roundHalfAwayFromZero(c.x);
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.rounded))
        << std::setprecision(17) << c.why << ": " << c.x << " gave " << got << ", not "
        << c.rounded;
  }
}

TEST(Rounding, NanStaysNan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(platform::roundHalfAwayFromZero(nan)));
  EXPECT_TRUE(std::isnan(platform::roundHalfAwayFromZero(-nan)));
}

}  // namespace
