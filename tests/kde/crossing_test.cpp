// The way through KWin's edge barrier, against a model of KWin 6.3's pointer: every
// barrier width it may have, from every output, onto points near edges and corners.
#include "platform/kde/crossing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace platform::kde {
namespace {

// KWin 6.3's pointer motion (PointerInputRedirection::updatePosition and its edge
// barrier), outputs on whole pixels, no window moved and no screen edge's action.
class KwinPointer {
 public:
  KwinPointer(std::vector<CGRect> outputs, double width, bool cornerBarrier, CGPoint at)
      : outputs_(std::move(outputs)), width_(width), corner_(cornerBarrier), at_(at) {}

  // A motion event; `gapSeconds` after the one before.
  void move(CGPoint to, double gapSeconds) {
    const CGRect &current = outputs_[outputAt(to)];
    CGPoint p = confine(to, current);
    p = barrier(p, current, gapSeconds);
    if (p.x == at_.x && p.y == at_.y) return;
    bool onScreen = false;
    for (const CGRect &r : outputs_) {
      double x = std::floor(p.x), y = std::floor(p.y);
      onScreen |= x >= r.origin.x && x <= r.origin.x + r.size.width - 1 && y >= r.origin.y &&
                  y <= r.origin.y + r.size.height - 1;
    }
    if (onScreen) at_ = p;
  }
  CGPoint at() const { return at_; }

 private:
  static CGPoint confine(CGPoint p, const CGRect &r) {
    return {std::clamp(p.x, r.origin.x, r.origin.x + r.size.width - 1.0),
            std::clamp(p.y, r.origin.y, r.origin.y + r.size.height - 1.0)};
  }
  size_t outputAt(CGPoint p) const {
    size_t best = 0;
    double least = 0;
    for (size_t i = 0; i < outputs_.size(); ++i) {
      CGPoint c = confine(p, outputs_[i]);
      double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
      if (i == 0 || d < least) {
        least = d;
        best = i;
      }
    }
    return best;
  }
  CGPoint barrier(CGPoint pos, const CGRect &current, double gapSeconds) {
    if (at_.x >= current.origin.x && at_.y >= current.origin.y &&
        at_.x < current.origin.x + current.size.width &&
        at_.y < current.origin.y + current.size.height) {
      held_ = {0, 0};
      return pos;
    }
    const CGRect &last = outputs_[outputAt(at_)];
    CGPoint kept = confine(pos, last);
    double l = last.origin.x, t = last.origin.y, r = l + last.size.width, b = t + last.size.height;
    bool onCorner = false;
    for (CGPoint c : {CGPoint{l, t}, CGPoint{l, b}, CGPoint{r, t}, CGPoint{r, b}}) {
      onCorner |= std::abs(kept.x - c.x) + std::abs(kept.y - c.y) <= 15;
    }
    bool cornerType = corner_ && onCorner;
    if (cornerType != lastCorner_) held_ = {0, 0};
    lastCorner_ = cornerType;
    double width = cornerType ? 2000 : width_;
    double ebb = width / 10.0 * gapSeconds;
    auto shorten = [](CGPoint v, double by) {
      double length = std::hypot(v.x, v.y);
      if (length <= by) return CGPoint{0, 0};
      return CGPoint{v.x * (1 - by / length), v.y * (1 - by / length)};
    };
    held_ = shorten({held_.x + pos.x - kept.x, held_.y + pos.y - kept.y}, ebb);
    if (std::hypot(held_.x, held_.y) > width) {
      CGPoint on = shorten(held_, width);
      kept = {kept.x + on.x, kept.y + on.y};
      held_ = {0, 0};
    }
    return kept;
  }

  std::vector<CGRect> outputs_;
  double width_;
  bool corner_;
  CGPoint at_;
  CGPoint held_{0, 0};
  bool lastCorner_ = false;
};

struct Layout {
  std::string name;
  std::vector<CGRect> outputs;
};

std::vector<Layout> layouts() {
  return {
      {"side by side", {{{0, 0}, {1280, 800}}, {{1280, 0}, {1280, 800}}}},
      {"stacked", {{{0, 0}, {1920, 1080}}, {{0, 1080}, {1920, 1080}}}},
      {"offset and smaller", {{{0, 0}, {1920, 1080}}, {{1920, 700}, {1024, 768}}}},
      {"meeting at a corner", {{{0, 0}, {1280, 800}}, {{1280, 800}, {1280, 800}}}},
      {"left of the first", {{{1366, 0}, {1920, 1080}}, {{0, 200}, {1366, 768}}}},
      {"three in a row",
       {{{0, 0}, {1280, 800}}, {{1280, 0}, {1280, 800}}, {{2560, 0}, {800, 600}}}},
  };
}

// Points on each output: its middle, a pixel inside each of its corners, beside an edge.
std::vector<CGPoint> targets(const std::vector<CGRect> &outputs) {
  std::vector<CGPoint> points;
  for (const CGRect &r : outputs) {
    double l = r.origin.x, t = r.origin.y, w = r.size.width, h = r.size.height;
    for (CGPoint p : {CGPoint{l + w / 2, t + h / 2}, CGPoint{l, t}, CGPoint{l + w - 1, t},
                      CGPoint{l, t + h - 1}, CGPoint{l + w - 1, t + h - 1},
                      CGPoint{l + 0.5, t + h / 3.25}, CGPoint{l + w - 1.5, t + 3.75}}) {
      points.push_back(p);
    }
  }
  return points;
}

// Every width the barrier may have: half pixels from 0 to the corner's 2,000.
std::vector<double> widths() {
  std::vector<double> all;
  for (int halves = 0; halves <= 4000; ++halves) all.push_back(halves / 2.0);
  return all;
}

// Where the pointer ends after the points of a move to `to` from `from`.
CGPoint landing(const std::vector<CGRect> &outputs, double width, bool corner, CGPoint start,
                CGPoint from, CGPoint to, double gapSeconds) {
  KwinPointer kwin(outputs, width, corner, start);
  for (CGPoint p : crossingTo(outputs, from, to)) kwin.move(p, gapSeconds);
  return kwin.at();
}

TEST(KdeCrossing, EveryPointIsReachedThroughEveryBarrier) {
  const std::vector<double> all = widths();
  for (const Layout &layout : layouts()) {
    for (CGPoint from : targets(layout.outputs)) {
      for (CGPoint to : targets(layout.outputs)) {
        for (bool corner : {true, false}) {
          for (double width : all) {
            // Pushes sent at once reach KWin some microseconds apart.
            CGPoint at = landing(layout.outputs, width, corner, from, from, to, 50e-6);
            ASSERT_TRUE(at.x == to.x && at.y == to.y)
                << layout.name << ": from " << from.x << "," << from.y << " to " << to.x << ","
                << to.y << " through a barrier of " << width << (corner ? " (corners 2000)" : "")
                << " the pointer ended at " << at.x << "," << at.y;
          }
        }
      }
    }
  }
}

// A run's first move does not know where the pointer is: with two outputs, from
// either.
TEST(KdeCrossing, AFirstMoveReachesItsPointFromEitherOfTwoOutputs) {
  const std::vector<double> all = widths();
  for (const Layout &layout : layouts()) {
    if (layout.outputs.size() != 2) continue;
    for (CGPoint start : targets(layout.outputs)) {
      for (CGPoint to : targets(layout.outputs)) {
        for (double width : all) {
          CGPoint at = landing(layout.outputs, width, true, start, CGPoint{NAN, NAN}, to, 50e-6);
          ASSERT_TRUE(at.x == to.x && at.y == to.y)
              << layout.name << ": a first move from " << start.x << "," << start.y << " to "
              << to.x << "," << to.y << " through " << width << " ended at " << at.x << "," << at.y;
        }
      }
    }
  }
}

TEST(KdeCrossing, WithinOneOutputAMoveIsThePointAlone) {
  std::vector<CGRect> two{{{0, 0}, {1280, 800}}, {{1280, 0}, {1280, 800}}};
  auto points = crossingTo(two, CGPoint{1300, 10}, CGPoint{2000.25, 700.5});
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].x, 2000.25);
  auto one = crossingTo({{{0, 0}, {1280, 800}}}, CGPoint{NAN, NAN}, CGPoint{5, 5});
  EXPECT_EQ(one.size(), 1u);
}

// A point on the common edge of two outputs lies on the second, as KWin has it.
TEST(KdeCrossing, APointGoesToTheOutputKwinTakesItFor) {
  std::vector<CGRect> two{{{0, 0}, {1280, 800}}, {{1280, 0}, {1280, 800}}};
  EXPECT_EQ(outputAt(two, CGPoint{1280, 400}), 1u);
  EXPECT_EQ(outputAt(two, CGPoint{1279.5, 400}), 0u);
  EXPECT_EQ(outputAt(two, CGPoint{1279.75, 400}), 1u);
  EXPECT_EQ(outputAt(two, CGPoint{-50, 9000}), 0u);
  EXPECT_EQ(outputAt(two, CGPoint{9000, -50}), 1u);
}

TEST(KdeCrossing, KeptOnIsAPixelShortOfTheFarEdges) {
  CGRect output{{1280, 0}, {1280, 800}};
  CGPoint kept = keptOn(output, CGPoint{9000, -5});
  EXPECT_EQ(kept.x, 2559);
  EXPECT_EQ(kept.y, 0);
  kept = keptOn(output, CGPoint{1500.5, 799.5});
  EXPECT_EQ(kept.x, 1500.5);
  EXPECT_EQ(kept.y, 799);
}

}  // namespace
}  // namespace platform::kde
