// The way to a point of another output through KWin's edge barrier. KWin 6 holds the
// pointer at the edge of its output until the motion past that edge adds up to the
// barrier's width, and then lets it on by the excess only: 100 pixels by default, set
// from 0 to 1,000, half as wide again during a window move, twice before a screen
// edge's action, 2,000 pixels at a corner. Neither the width nor the pointer is told
// to a client, so a move to another output pushes through every width it may have.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/quartz/quartz.h"

namespace platform::kde {

// The widest edge barrier KWin holds the pointer at (its corner barrier).
constexpr double kWidestBarrier = 2000;

// The points to send, in turn, so that the pointer ends at `to` (a point kept inside
// an output, as KWin keeps it: a pixel short of the far edges). `from` is where the
// pointer was sent last (NaN where not known). Within one output that is `to` alone.
std::vector<CGPoint> crossingTo(const std::vector<CGRect> &outputs, CGPoint from, CGPoint to);

// The output that KWin takes a point for: the first of those whose kept points lie
// nearest it (1280 lies on the second of two outputs 1280 wide, not the first's edge).
size_t outputAt(const std::vector<CGRect> &outputs, CGPoint point);

// The point of an output nearest to a point, a pixel short of its far edges: where
// KWin keeps the pointer on it.
CGPoint keptOn(const CGRect &output, CGPoint point);

}  // namespace platform::kde
