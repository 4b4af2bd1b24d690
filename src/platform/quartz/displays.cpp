// The active display list and rectangle geometry, as the display services give them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/desktop/desktop.h"
#include "platform/quartz/quartz.h"

extern "C" {

// The null rectangle: infinitely far away with no size, as the platform treats it.
const CGRect CGRectNull{
    {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};

bool CGRectIsNull(CGRect rect) { return std::isinf(rect.origin.x) || std::isinf(rect.origin.y); }

// Edges of a rectangle whose size may be negative: the platform standardizes first.
CGFloat CGRectGetMinX(CGRect rect) {
  return std::min(rect.origin.x, rect.origin.x + rect.size.width);
}
CGFloat CGRectGetMaxX(CGRect rect) {
  return std::max(rect.origin.x, rect.origin.x + rect.size.width);
}
CGFloat CGRectGetMinY(CGRect rect) {
  return std::min(rect.origin.y, rect.origin.y + rect.size.height);
}
CGFloat CGRectGetMaxY(CGRect rect) {
  return std::max(rect.origin.y, rect.origin.y + rect.size.height);
}

CGRect CGRectUnion(CGRect r1, CGRect r2) {
  if (CGRectIsNull(r1)) return r2;
  if (CGRectIsNull(r2)) return r1;
  CGFloat minX = std::min(CGRectGetMinX(r1), CGRectGetMinX(r2));
  CGFloat minY = std::min(CGRectGetMinY(r1), CGRectGetMinY(r2));
  CGFloat maxX = std::max(CGRectGetMaxX(r1), CGRectGetMaxX(r2));
  CGFloat maxY = std::max(CGRectGetMaxY(r1), CGRectGetMaxY(r2));
  return CGRect{{minX, minY}, {maxX - minX, maxY - minY}};
}

// Display identifiers are the positions in the desktop's list, from 1: 0 names no display.
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID *activeDisplays,
                               uint32_t *displayCount) {
  const auto &displays = platform::desktop().activeDisplays();
  auto count = static_cast<uint32_t>(displays.size());
  if (activeDisplays == nullptr) {
    if (displayCount != nullptr) *displayCount = count;
    return kCGErrorSuccess;
  }
  uint32_t filled = std::min(maxDisplays, count);
  for (uint32_t i = 0; i < filled; ++i) activeDisplays[i] = i + 1;
  if (displayCount != nullptr) *displayCount = filled;
  return kCGErrorSuccess;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
  const auto &displays = platform::desktop().activeDisplays();
  if (display == 0 || display > displays.size()) return CGRect{{0, 0}, {0, 0}};
  return displays[display - 1];
}

}  // extern "C"
