// Points of the output layout as the virtual pointer's absolute motion carries them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/quartz/quartz.h"

namespace platform::wayland {

// An absolute motion: the point as a fraction x / xExtent, y / yExtent of the box
// that encloses every output.
struct AbsolutePoint {
  uint32_t x, y, xExtent, yExtent;
  bool operator==(const AbsolutePoint &) const = default;
};

// Each layout pixel is this many steps of the motion, so a fractional point keeps
// its fraction, to the 1/256 of Wayland's fixed-point numbers.
constexpr uint32_t kStepsPerPixel = 256;

// The box that encloses every output; nothing without outputs.
std::optional<CGRect> layoutBox(const std::vector<CGRect> &outputs);

// The motion to the point, kept within the box (its last step is inside it); nothing
// for a box too large to express or a point that is not a number.
std::optional<AbsolutePoint> absolutePoint(CGRect box, CGPoint point);

}  // namespace platform::wayland
