// Pixel scroll amounts as the wheel clicks of an X pointer, which knows no pixels.
#pragma once

#include <cstdint>

namespace platform::x11 {

// One wheel click scrolls about three lines in ordinary X clients: some 50 pixels.
constexpr int64_t kPixelsPerWheelClick = 50;

// Adds `pixels` to what an axis carries and returns the whole clicks that makes,
// signed as the pixels are; the rest stays carried for the next amount.
inline int64_t wheelClicks(int64_t &carried, int64_t pixels) {
  carried += pixels;
  int64_t clicks = carried / kPixelsPerWheelClick;  // toward zero: the rest keeps its sign
  carried -= clicks * kPixelsPerWheelClick;
  return clicks;
}

}  // namespace platform::x11
