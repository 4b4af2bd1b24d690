// Pixels of the virtual desktop as the normalized coordinates of an absolute
// SendInput move, which span the virtual desktop with 0 to 65535.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform::windows {

// The normalized coordinate of the middle of pixel `pixel` on an axis of `extent`
// pixels from `origin`: Windows scales it back by the extent and drops the fraction,
// and the middle survives that whether it divides by 65536 or by 65535. Pixels off
// the desktop become its edge.
inline int32_t normalizedCoordinate(int64_t pixel, int64_t origin, int64_t extent) {
  if (extent <= 0) return 0;
  int64_t offset = std::clamp<int64_t>(pixel - origin, 0, extent - 1);
  return static_cast<int32_t>(std::min<int64_t>((offset * 65536 + 32768) / extent, 65535));
}

}  // namespace platform::windows
