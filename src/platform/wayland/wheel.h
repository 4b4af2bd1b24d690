// Pixel scroll amounts as the axis events of a Wayland pointer: the pixels themselves,
// and the wheel's steps that they make.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/desktop/wheel.h"

namespace platform::wayland {

// One step of a wheel scrolls this far in wlroots compositors (their axis value of
// one wheel click).
constexpr int64_t kPixelsPerAxisStep = 15;

// wl_fixed_t holds 24 bits of integer.
constexpr int64_t kLargestAxisValue = (int64_t{1} << 23) - 1;

// An axis event: a Wayland amount (positive is down or right, the opposite of the
// platform's wheels) and whole steps of the same sign.
struct AxisMotion {
  int32_t pixels;
  int32_t steps;
};

inline AxisMotion axisMotion(int64_t &carried, int64_t pixels) {
  int64_t steps = wheelSteps(carried, pixels, kPixelsPerAxisStep);
  int64_t amount = std::clamp(-pixels, -kLargestAxisValue, kLargestAxisValue);
  return AxisMotion{static_cast<int32_t>(amount), static_cast<int32_t>(-steps)};
}

}  // namespace platform::wayland
