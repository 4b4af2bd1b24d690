// Pushing the pointer through KWin's edge barrier, one common edge of two outputs at
// a time. KWin takes a point of another output than the pointer's for a push past the
// pointer's own edge: it keeps the pointer at that edge, at the point of its output
// nearest the point, and adds the push (the point less that one) to what it holds.
// Once that is longer than the barrier is wide, the pointer goes on by the excess and
// KWin holds nothing; a move within the pointer's output lets go of what it holds.
#include "platform/kde/crossing.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace platform::kde {

namespace {

// KWin lets the motion it holds ebb, by a tenth of the barrier's width a second:
// pushes sent at once lose a fraction of a pixel of it; this much more is pushed.
constexpr double kEbbAllowance = 10;

// Whether the point lies on the output as KWin counts it, its far edges excluded.
bool inside(const CGRect &output, CGPoint point) {
  return point.x >= CGRectGetMinX(output) && point.x < CGRectGetMaxX(output) &&
         point.y >= CGRectGetMinY(output) && point.y < CGRectGetMaxY(output);
}

double squaredGap(const CGRect &output, CGPoint point) {
  CGPoint kept = keptOn(output, point);
  return (kept.x - point.x) * (kept.x - point.x) + (kept.y - point.y) * (kept.y - point.y);
}

// Whether two outputs meet, along an edge or at a corner.
bool meet(const CGRect &a, const CGRect &b) {
  return std::max(CGRectGetMinX(a), CGRectGetMinX(b)) <=
             std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)) &&
         std::max(CGRectGetMinY(a), CGRectGetMinY(b)) <=
             std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
}

// The outputs the pointer goes over, each meeting the one before, the fewest there are;
// the two alone where no such way joins them.
std::vector<size_t> way(const std::vector<CGRect> &outputs, size_t from, size_t to) {
  std::vector<size_t> before(outputs.size(), outputs.size());
  std::deque<size_t> next{from};
  before[from] = from;
  while (!next.empty() && before[to] == outputs.size()) {
    size_t at = next.front();
    next.pop_front();
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (before[i] == outputs.size() && meet(outputs[at], outputs[i])) {
        before[i] = at;
        next.push_back(i);
      }
    }
  }
  if (before[to] == outputs.size()) return {from, to};
  std::vector<size_t> hops{to};
  while (hops.back() != from) hops.push_back(before[hops.back()]);
  std::reverse(hops.begin(), hops.end());
  return hops;
}

// The point to push toward: on each axis where the two outputs overlap, the middle of
// the overlap, so that the push runs straight across their common edge, away from its
// corners; elsewhere the middle of the output pushed onto.
double across(double fromMin, double fromMax, double toMin, double toMax) {
  double low = std::max(fromMin, toMin), high = std::min(fromMax, toMax);
  return low < high ? (low + high) / 2 : (toMin + toMax) / 2;
}

// From a point of `from` (where the pointer goes on from an exact move) to `to`'s
// point `far`, exactly.
void pushThrough(std::vector<CGPoint> &points, const CGRect &from, const CGRect &to) {
  CGPoint far{
      across(CGRectGetMinX(from), CGRectGetMaxX(from), CGRectGetMinX(to), CGRectGetMaxX(to)),
      across(CGRectGetMinY(from), CGRectGetMaxY(from), CGRectGetMinY(to), CGRectGetMaxY(to))};
  CGPoint edge = keptOn(from, far);
  double dx = far.x - edge.x, dy = far.y - edge.y;
  double push = std::hypot(dx, dy);
  // Outputs that overlap there have no edge between them.
  if (push < 2) return;
  // Enough pushes to go through the widest barrier. Once through, the pointer lands on
  // `to` and goes on to `far`, unless it went through by less than the pixel between
  // the edge and `to`: then the width lies just under a whole number of pushes.
  auto pushes = static_cast<size_t>(std::floor((kWidestBarrier + kEbbAllowance) / push)) + 1;
  points.insert(points.end(), pushes, far);
  // So the same again, half a push ahead: where the pointer is still on `from`, a
  // move to its edge there lets go of what KWin holds, and this time it goes through
  // by half a push and more. Where it is on `to`, the move to the edge is held at
  // `to`'s own edge (or crosses a barrier narrower than a pixel), and the rest are
  // moves on `to`.
  points.push_back(edge);
  points.push_back(CGPoint{edge.x + dx / 2, edge.y + dy / 2});
  points.insert(points.end(), pushes, far);
}

}  // namespace

size_t outputAt(const std::vector<CGRect> &outputs, CGPoint point) {
  size_t best = 0;
  for (size_t i = 1; i < outputs.size(); ++i) {
    if (squaredGap(outputs[i], point) < squaredGap(outputs[best], point)) best = i;
  }
  return best;
}

CGPoint keptOn(const CGRect &output, CGPoint point) {
  return CGPoint{std::clamp(point.x, CGRectGetMinX(output), CGRectGetMaxX(output) - 1),
                 std::clamp(point.y, CGRectGetMinY(output), CGRectGetMaxY(output) - 1)};
}

std::vector<CGPoint> crossingTo(const std::vector<CGRect> &outputs, CGPoint from, CGPoint to) {
  if (outputs.size() < 2) return {to};
  size_t target = outputAt(outputs, to);
  size_t start = 0;
  if (std::isfinite(from.x) && std::isfinite(from.y)) {
    if (inside(outputs[target], from)) return {to};
    start = outputAt(outputs, from);
  } else {
    // Not known: from the first other output, which is sure with two outputs (on
    // `to`'s own, every push is a move on it).
    start = target == 0 ? 1 : 0;
  }
  if (start == target) return {to};
  std::vector<CGPoint> points;
  std::vector<size_t> hops = way(outputs, start, target);
  for (size_t i = 1; i < hops.size(); ++i)
    pushThrough(points, outputs[hops[i - 1]], outputs[hops[i]]);
  points.push_back(to);
  return points;
}

}  // namespace platform::kde
