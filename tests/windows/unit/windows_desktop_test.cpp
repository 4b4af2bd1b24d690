// The arithmetic of the Windows desktop: normalized coordinates, wheel units, and a
// Windows key for every key that the position table knows.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/desktop/key_positions.h"
#include "platform/windows/absolute.h"
#include "platform/windows/keys.h"
#include "platform/windows/wheel.h"

using platform::windows::normalizedCoordinate;

// Windows maps a normalized coordinate back to a pixel by the extent, dropping the
// fraction; which divisor it uses is not documented, so every pixel must survive both.
TEST(WindowsAbsolute, EveryPixelComesBackUnderEitherScaling) {
  for (int64_t extent : {1, 2, 640, 1280, 1920, 2560, 3840, 5120, 7680, 15360}) {
    for (int64_t origin : {int64_t{0}, int64_t{-1920}}) {
      for (int64_t pixel = origin; pixel < origin + extent; ++pixel) {
        int64_t n = normalizedCoordinate(pixel, origin, extent);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 65535);
        ASSERT_EQ(origin + n * extent / 65536, pixel) << "extent " << extent;
        ASSERT_EQ(origin + n * extent / 65535, pixel) << "extent " << extent;
      }
    }
  }
}

TEST(WindowsAbsolute, PointsOffTheDesktopGoToItsEdge) {
  EXPECT_EQ(normalizedCoordinate(-5, 0, 1280), normalizedCoordinate(0, 0, 1280));
  EXPECT_EQ(normalizedCoordinate(99999, 0, 1280), normalizedCoordinate(1279, 0, 1280));
  EXPECT_EQ(normalizedCoordinate(0, 0, 0), 0) << "no desktop at all";
}

TEST(WindowsWheel, PixelsBecomeUnitsWithTheRestCarriedPerAxis) {
  using platform::windows::kWheelDelta;
  using platform::windows::wheelUnits;
  int64_t carried = 0;
  EXPECT_EQ(wheelUnits(carried, 50), kWheelDelta) << "50 pixels are one notch";
  EXPECT_EQ(carried, 0);
  // 2.4 units a pixel: the fractions add up instead of being lost.
  int64_t sum = 0;
  for (int i = 0; i < 5; ++i) sum += wheelUnits(carried, 1);
  EXPECT_EQ(sum, 12);
  EXPECT_EQ(carried, 0);
  EXPECT_EQ(wheelUnits(carried, -1), -2);
  EXPECT_EQ(wheelUnits(carried, 1), 2) << "the rest of the other sign is carried too";
  // The cap: one event never carries more than a thousand notches.
  int64_t huge = 0;
  EXPECT_EQ(wheelUnits(huge, 2147483647), 1000 * kWheelDelta);
  EXPECT_EQ(wheelUnits(huge = 0, -2147483647 - 1), -1000 * kWheelDelta);
}

TEST(WindowsKeys, EveryKeyOfThePositionTableHasAScanCode) {
  for (CGKeyCode code = 0; code < 128; ++code) {
    if (platform::evdevKey(code) == 0) continue;
    platform::windows::WindowsKey key = platform::windows::keyFor(code);
    EXPECT_NE(key.scan, 0) << "macOS key " << code << " (Linux code " << platform::evdevKey(code)
                           << ") has no Windows key";
  }
  EXPECT_EQ(platform::windows::keyFor(63).scan, 0) << "Fn is no PC key";
  EXPECT_EQ(platform::windows::keyFor(4000).scan, 0);
}
