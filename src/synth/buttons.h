// Mouse buttons: presses, releases and the counting of double and triple clicks.
#pragma once

#include <cstdint>

#include "platform/quartz/quartz.h"

namespace synth {

// A press continues a click series only strictly within both of these of the
// previous press of the same button; the count stops at the cap.
inline constexpr double kDoubleClickInterval = 0.45;  // seconds
inline constexpr double kDoubleClickDistance = 8.0;   // points
inline constexpr int64_t kClickCountCap = 3;

// Presses or releases button index `button` (0 left, 1 right, 2 and up other) at
// `point`, which becomes pos.
void mouseDown(int64_t button, CGPoint point);
void mouseUp(int64_t button, CGPoint point);

}  // namespace synth
