// Pixel scroll amounts as the wheel clicks of an X pointer, which knows no pixels.
#pragma once

#include <cstdint>

#include "platform/desktop/wheel.h"

namespace platform::x11 {

// One wheel click scrolls about three lines in ordinary X clients: some 50 pixels.
constexpr int64_t kPixelsPerWheelClick = 50;

inline int64_t wheelClicks(int64_t &carried, int64_t pixels) {
  return wheelSteps(carried, pixels, kPixelsPerWheelClick);
}

}  // namespace platform::x11
