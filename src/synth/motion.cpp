// Relative motion from the cursor, clamped to the active displays, and scrolling in
// pixels.
#include "synth/motion.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "diagnostics/notes.h"
#include "platform/quartz/owned.h"
#include "platform/rounding.h"
#include "synth/state.h"

namespace synth {

namespace {
constexpr size_t kFewDisplays = 16;
}  // namespace

CGRect desktopBounds() {
  // Status codes are not examined, and the second count is not read: an entry that
  // the second call leaves unfilled stays 0 and still takes part.
  uint32_t count = 0;
  CGGetActiveDisplayList(0, nullptr, &count);
  // The list of the usual few displays needs no allocation.
  std::array<CGDirectDisplayID, kFewDisplays> few{};
  std::vector<CGDirectDisplayID> many;
  std::span<CGDirectDisplayID> displays(few.data(), count);
  if (count > few.size()) {
    many.assign(count, 0);
    displays = many;
  }
  CGGetActiveDisplayList(count, displays.data(), &count);
  CGRect bounds = CGRectNull;
  for (CGDirectDisplayID display : displays) bounds = CGRectUnion(bounds, CGDisplayBounds(display));
  return bounds;
}

namespace {

// Lower bound first, so that a rectangle under 1 point wide ends at max - 1.
CGFloat clamp(CGFloat value, CGFloat min, CGFloat max) {
  if (value <= min) value = min;
  if (max - 1 < value) value = max - 1;
  return value;
}

// Requested amounts become event fields saturated at the ends of the field's range,
// so that no number that arrives is out of range for the conversion; NaN gives 0.

// To the nearest integer, halves away from zero.
int64_t roundedDelta(double delta) {
  if (std::isnan(delta)) return 0;
  double rounded = platform::roundHalfAwayFromZero(delta);
  // 2^63 is exact as a double; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  if (rounded >= kLimit) return std::numeric_limits<int64_t>::max();
  if (rounded < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

// Truncated toward zero.
int32_t wheelValue(double amount) {
  if (std::isnan(amount)) return 0;
  double truncated = std::trunc(amount);
  if (truncated > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (truncated < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(truncated);
}

}  // namespace

void relativeMove(double dx, double dy) {
  CGRect bounds = desktopBounds();
  CGPoint start = currentLocation();
  CGPoint next{start.x + dx, start.y + dy};
  // With no active display the null rectangle's edges lie at infinity: nothing to
  // clamp to, so the motion is taken as requested.
  if (!CGRectIsNull(bounds)) {
    next.x = clamp(next.x, CGRectGetMinX(bounds), CGRectGetMaxX(bounds));
    next.y = clamp(next.y, CGRectGetMinY(bounds), CGRectGetMaxY(bounds));
  }
  // Stored first: the pointer is taken to have moved even if no event follows.
  state.pos = next;

  MotionType motion = motionType();
  platform::OwnedEvent event(
      CGEventCreateMouseEvent(state.source, motion.type, state.pos, motion.btn));
  if (!event) {
    diagnostics::noteNotCreated(state.notes, "a mouse event", "nothing posted");
    return;
  }
  // The deltas carry what was asked for, not what the clamp allowed.
  CGEventSetIntegerValueField(event.get(), kCGMouseEventDeltaX, roundedDelta(dx));
  CGEventSetIntegerValueField(event.get(), kCGMouseEventDeltaY, roundedDelta(dy));
  post(event.get());
}

void scroll(double dx, double dy) {
  // Always two wheels, vertical then horizontal; the third stays still.
  constexpr uint32_t kWheelCount = 2;
  platform::OwnedEvent event(CGEventCreateScrollWheelEvent2(
      state.source, kCGScrollEventUnitPixel, kWheelCount, wheelValue(dy), wheelValue(dx), 0));
  if (!event) {
    diagnostics::noteNotCreated(state.notes, "a scroll-wheel event", "nothing posted");
    return;
  }
  post(event.get());
}

}  // namespace synth
