// The layout box and absolute motion within it.
#include "platform/wayland/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rounding.h"

namespace platform::wayland {

std::optional<CGRect> layoutBox(const std::vector<CGRect> &outputs) {
  if (outputs.empty()) return std::nullopt;
  CGRect box = CGRectNull;
  for (const CGRect &output : outputs) box = CGRectUnion(box, output);
  return box;
}

namespace {
// The step of `coordinate` on an axis of `extent` steps from `origin`.
uint32_t step(CGFloat coordinate, CGFloat origin, uint32_t extent) {
  double steps = roundHalfAwayFromZero((coordinate - origin) * kStepsPerPixel);
  return static_cast<uint32_t>(std::clamp(steps, 0.0, static_cast<double>(extent - 1)));
}
}  // namespace

std::optional<AbsolutePoint> absolutePoint(CGRect box, CGPoint point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  constexpr double kLargest =
      static_cast<double>(std::numeric_limits<uint32_t>::max()) / kStepsPerPixel;
  double width = CGRectGetMaxX(box) - CGRectGetMinX(box);
  double height = CGRectGetMaxY(box) - CGRectGetMinY(box);
  if (!(width >= 1 && height >= 1 && width <= kLargest && height <= kLargest)) return std::nullopt;
  auto xExtent = static_cast<uint32_t>(roundHalfAwayFromZero(width * kStepsPerPixel));
  auto yExtent = static_cast<uint32_t>(roundHalfAwayFromZero(height * kStepsPerPixel));
  return AbsolutePoint{step(point.x, CGRectGetMinX(box), xExtent),
                       step(point.y, CGRectGetMinY(box), yExtent), xExtent, yExtent};
}

}  // namespace platform::wayland
