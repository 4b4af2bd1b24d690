// Relative motion within the desktop's rectangle, its deltas, and scrolling.
#include "synth/motion.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/quartz/keycodes.h"

namespace {

using synth::state;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Motion : public SimTest {};

const CGRect kScreen{{0, 0}, {640, 480}};
const std::vector<CGRect> kOne{kScreen};
const std::vector<CGRect> kSideBySide{kScreen, {{640, 0}, {320, 240}}};
const std::vector<CGRect> kLeftOfOrigin{kScreen, {{-320, 0}, {320, 240}}};
const std::vector<CGRect> kAboveOrigin{{{0, -480}, {640, 480}}, kScreen};
const std::vector<CGRect> kTiny{{{10, 20}, {0.5, 0.25}}};
const std::vector<CGRect> kEmpty{{{10, 20}, {0, 0}}};
const std::vector<CGRect> kNone{};

struct ClampCase {
  const char *what;
  std::vector<CGRect> displays;
  CGPoint cursor;
  double dx, dy;
  CGPoint stored;
  int64_t deltaX, deltaY;  // what was asked for, rounded, not what the clamp let through
};

const ClampCase kClamps[] = {
    {"left of the desktop", kOne, {100, 100}, -500, 0, {0, 100}, -500, 0},
    {"beyond the far corner", kOne, {100, 100}, 900, 900, {639, 479}, 900, 900},
    {"near edges reached exactly", kOne, {50, 50}, -50, -50, {0, 0}, -50, -50},
    {"far edges are max - 1", kOne, {600, 400}, 39, 79, {639, 479}, 39, 79},
    {"just past max - 1", kOne, {639.5, 479.25}, 0, 0, {639, 479}, 0, 0},
    {"fractions kept inside", kOne, {100.25, 7.5}, 0.5, -0.25, {100.75, 7.25}, 1, 0},
    {"no motion clamps the cursor", kOne, {5000, -20}, 0, 0, {639, 0}, 0, 0},
    {"a point no display covers", kSideBySide, {100, 100}, 800, 300, {900, 400}, 800, 300},
    {"far edge of a union", kSideBySide, {100, 100}, 5000, 5000, {959, 479}, 5000, 5000},
    {"left of the origin", kLeftOfOrigin, {0, 0}, -1000, -1000, {-320, 0}, -1000, -1000},
    {"above the origin", kAboveOrigin, {0, 0}, 0, -2000, {0, -480}, 0, -2000},
    // Under 1 point the upper bound, applied last, wins over the lower one.
    {"under 1 point wide and high", kTiny, {0, 0}, 0, 0, {9.5, 19.25}, 0, 0},
    {"under 1 point, from beyond it", kTiny, {0, 0}, 100, 100, {9.5, 19.25}, 100, 100},
    {"an empty display", kEmpty, {0, 0}, 0, 0, {9, 19}, 0, 0},
    // No active display: nothing to clamp to.
    {"no display", kNone, {100, 100}, 5000, -5000, {5100, -4900}, 5000, -5000},
    {"no display, huge", kNone, {-1e6, 0}, -1e300, 1e300, {-1e300, 1e300}, kInt64Min, kInt64Max},
};

TEST_F(Motion, RelativeMoveClampsToTheActiveDisplays) {
  for (const ClampCase &row : kClamps) {
    SCOPED_TRACE(row.what);
    desktop().log.clear();
    desktop().displays = row.displays;
    desktop().cursor = row.cursor;
    synth::relativeMove(row.dx, row.dy);
    EXPECT_EQ(state.pos.x, row.stored.x);
    EXPECT_EQ(state.pos.y, row.stored.y);
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kCGEventMouseMoved);
    EXPECT_EQ(posted[0].button, kCGMouseButtonLeft);
    EXPECT_EQ(posted[0].location.x, row.stored.x);
    EXPECT_EQ(posted[0].location.y, row.stored.y);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaX), row.deltaX);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaY), row.deltaY);
    EXPECT_EQ(posted[0].field(kCGMouseEventClickState), 0) << "motion sets no click state";
  }
}

TEST_F(Motion, DesktopBoundsIsTheUnionOfTheActiveDisplays) {
  desktop().displays = {{{640, 0}, {320, 240}}, {{-320, 100}, {320, 240}}, kScreen};
  CGRect bounds = synth::desktopBounds();
  EXPECT_EQ(bounds.origin.x, -320);
  EXPECT_EQ(bounds.origin.y, 0);
  EXPECT_EQ(bounds.size.width, 1280);
  EXPECT_EQ(bounds.size.height, 480);

  desktop().displays = {};
  EXPECT_TRUE(CGRectIsNull(synth::desktopBounds()));

  // A wall of many displays in a row, the last one far to the right, counts whole.
  desktop().displays.clear();
  for (int i = 0; i < 40; ++i) desktop().displays.push_back({{100.0 * i, 0}, {100, 50}});
  bounds = synth::desktopBounds();
  EXPECT_EQ(bounds.origin.x, 0);
  EXPECT_EQ(bounds.size.width, 4000);
  EXPECT_EQ(bounds.size.height, 50);
}

TEST_F(Motion, RelativeMoveFollowsTheDisplaysOfTheMoment) {
  desktop().displays = {kScreen};
  synth::relativeMove(5000, 0);
  EXPECT_EQ(state.pos.x, 639);
  desktop().displays = {kScreen, {{640, 0}, {320, 240}}};
  synth::relativeMove(5000, 0);
  EXPECT_EQ(state.pos.x, 959) << "a display added between moves counts at once";
  desktop().displays = {{{0, 0}, {100, 100}}};
  synth::relativeMove(0, 0);
  EXPECT_EQ(state.pos.x, 99);
}

TEST_F(Motion, RelativeMoveStartsFromTheCursorElseFromPos) {
  desktop().cursor = CGPoint{300, 200};
  state.pos = CGPoint{0, 0};
  synth::relativeMove(10, 0);
  EXPECT_EQ(state.pos.x, 310);
  EXPECT_EQ(state.pos.y, 200);

  desktop().failing = {sim::Creation::cursor};
  desktop().cursor = CGPoint{1000, 1000};
  state.pos = CGPoint{40, 50};
  synth::relativeMove(10, -60);
  EXPECT_EQ(state.pos.x, 50);
  EXPECT_EQ(state.pos.y, 0) << "the start from pos is clamped like any other";
}

TEST_F(Motion, RelativeMoveStoresPosEvenWhenNoEventCanBeCreated) {
  desktop().failing = {sim::Creation::mouse};
  desktop().cursor = CGPoint{100, 100};
  synth::relativeMove(-12.5, 4);
  EXPECT_EQ(state.pos.x, 87.5);
  EXPECT_EQ(state.pos.y, 104);
  EXPECT_TRUE(events().empty());
}

TEST_F(Motion, RelativeMoveDragsWithTheLowestHeldButton) {
  struct Row {
    std::vector<int64_t> held;
    CGEventType type;
    CGMouseButton button;
  };
  const Row rows[] = {
      {{}, kCGEventMouseMoved, kCGMouseButtonLeft},
      {{1}, kCGEventRightMouseDragged, kCGMouseButtonRight},
      {{0, 2}, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
      {{2}, kCGEventOtherMouseDragged, kCGMouseButtonCenter},
      {{2, 1}, kCGEventRightMouseDragged, kCGMouseButtonRight},
      {{7, 2}, kCGEventOtherMouseDragged, kCGMouseButtonCenter},
      {{-1, 1, 2}, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.held));
    desktop().log.clear();
    state.buttonsDown = {row.held.begin(), row.held.end()};
    synth::relativeMove(3, 4);
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, row.type);
    EXPECT_EQ(posted[0].button, row.button);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaX), 3);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaY), 4);
    EXPECT_EQ(state.buttonsDown.size(), row.held.size()) << "motion changes no held button";
  }
}

TEST_F(Motion, RelativeMoveRoundsDeltasHalfAwayFromZero) {
  struct Row {
    double requested;
    int64_t delta;
  };
  const Row rows[] = {
      {0.5, 1},
      {-0.5, -1},
      {2.5, 3},
      {-2.5, -3},
      {0.49, 0},
      {-0.49, 0},
      {-0.0, 0},
      {1.4, 1},
      {-1.6, -2},
      // Just under a half: adding 0.5 and flooring would give 1 for the first.
      {0.49999999999999994, 0},
      {-0.49999999999999994, 0},
      {4503599627370497.0, 4503599627370497},        // 2^52 + 1: no fraction left to round
      {-9223372036854775808.0, kInt64Min},           // -2^63 itself is in range
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      // Beyond the signed 64-bit range the deltas saturate at its ends.
      {9223372036854775808.0, kInt64Max},
      {1e300, kInt64Max},
      {-1e300, kInt64Min},
      {kInfinity, kInt64Max},
      {-kInfinity, kInt64Min},
      {kNaN, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.requested));
    desktop().log.clear();
    synth::relativeMove(row.requested, row.requested);
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaX), row.delta);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaY), row.delta);
  }
}

TEST_F(Motion, RelativeMoveWithNoDisplayStaysDefinedAtTheEndsOfTheFloats) {
  desktop().displays = {};
  desktop().cursor = CGPoint{1e308, -1e308};
  synth::relativeMove(1e308, -1e308);
  EXPECT_EQ(state.pos.x, kInfinity);
  EXPECT_EQ(state.pos.y, -kInfinity);
  auto posted = events();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].field(kCGMouseEventDeltaX), kInt64Max);
  EXPECT_EQ(posted[0].field(kCGMouseEventDeltaY), kInt64Min);
}

TEST_F(Motion, ScrollTruncatesVerticalFirst) {
  struct Row {
    double dx, dy;
    int32_t vertical, horizontal;
  };
  const Row rows[] = {
      {2.9, -2.9, -2, 2},
      {0.4, 0.4, 0, 0},
      {0, 0, 0, 0},
      {-0.9, 0.9, 0, 0},
      {3, 120, 120, 3},
      {0, -120, -120, 0},
      {2147483647.9, -2147483648.9, kInt32Min, kInt32Max},
      // Outside (-2147483649, 2147483648) the amounts saturate at the 32-bit ends.
      {2147483648.0, -2147483649.0, kInt32Min, kInt32Max},
      {1e300, -1e300, kInt32Min, kInt32Max},
      {-kInfinity, kInfinity, kInt32Max, kInt32Min},
      {kNaN, kNaN, 0, 0},
  };
  state.buttonsDown = {0};
  state.pos = CGPoint{12, 34};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.dx) + ", " + std::to_string(row.dy));
    desktop().log.clear();
    synth::scroll(row.dx, row.dy);
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kCGEventScrollWheel);
    EXPECT_EQ(posted[0].scrollUnit, kCGScrollEventUnitPixel);
    EXPECT_EQ(posted[0].wheelCount, 2u);
    EXPECT_EQ(posted[0].wheels[0], row.vertical);
    EXPECT_EQ(posted[0].wheels[1], row.horizontal);
    EXPECT_EQ(posted[0].wheels[2], 0);
  }
  EXPECT_EQ(state.pos.x, 12) << "scrolling leaves pos alone";
  EXPECT_EQ(state.buttonsDown.size(), 1u) << "and the held buttons";
}

TEST_F(Motion, NothingIsPostedWhenTheEventCannotBeCreated) {
  desktop().failing = {sim::Creation::scroll};
  synth::scroll(0, -120);
  EXPECT_TRUE(events().empty());
  desktop().failing = {};
  synth::scroll(0, -120);
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(Motion, HeldModifiersRideOnMotionAndScrollEvents) {
  desktop().physicalFlags = kCGEventFlagMaskAlternate;
  state.keysDown = {kVK_Shift, kVK_ANSI_A};
  synth::relativeMove(1, 1);
  synth::scroll(0, 1);
  auto posted = events();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].flags, kCGEventFlagMaskAlternate | kCGEventFlagMaskShift);
  EXPECT_EQ(posted[1].flags, kCGEventFlagMaskAlternate | kCGEventFlagMaskShift);
}

TEST_F(Motion, RmAndWhReadTheirDeltasAsFloats) {
  struct Row {
    const char *line;
    int64_t dx, dy;
  };
  const Row rms[] = {
      {R"({"t":"rm"})", 0, 0},
      {R"({"t":"rm","dx":"5"})", 0, 0},  // a string is never a number
      {R"({"t":"rm","dx":-12.5,"dy":4})", -13, 4},
      {R"({"t":"rm","dx":null,"dy":true})", 0, 0},
      {R"({"t":"rm","dy":1e1,"x":500,"y":500})", 0, 10},  // "x" and "y" are not read
      {R"({"t":"rm","dx":1e300,"dy":-1e300})", kInt64Max, kInt64Min},
  };
  desktop().cursor = CGPoint{100, 100};
  for (const Row &row : rms) {
    SCOPED_TRACE(row.line);
    desktop().log.clear();
    line(row.line);
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kCGEventMouseMoved);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaX), row.dx);
    EXPECT_EQ(posted[0].field(kCGMouseEventDeltaY), row.dy);
  }

  const Row whs[] = {
      {R"({"t":"wh"})", 0, 0},
      {R"({"t":"wh","dy":-3.7})", 0, -3},
      {R"({"t":"wh","dx":0,"dy":-120})", 0, -120},
      {R"({"t":"wh","dx":"5","dy":[1]})", 0, 0},
      {R"({"t":"wh","dx":7.9e0})", 7, 0},
      {R"({"t":"wh","dx":2147483648,"dy":-2147483649})", kInt32Max, kInt32Min},
  };
  for (const Row &row : whs) {
    SCOPED_TRACE(row.line);
    desktop().log.clear();
    line(row.line);
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kCGEventScrollWheel);
    EXPECT_EQ(posted[0].wheels[0], row.dy);
    EXPECT_EQ(posted[0].wheels[1], row.dx);
  }
}

// The simulated desktop, with a note of each thing the platform was asked for.
class RecordingDesktop final : public platform::Desktop {
 public:
  std::vector<std::string> calls;

  bool creates(platform::Creation kind) override {
    if (kind == platform::Creation::cursor) calls.push_back("cursor");
    if (kind == platform::Creation::mouse) calls.push_back("mouse");
    return sim::desktop().creates(kind);
  }
  CGEventFlags creationFlags() override { return sim::desktop().creationFlags(); }
  CGPoint cursorLocation() override { return sim::desktop().cursorLocation(); }
  void post(const platform::EventData &event) override {
    calls.push_back("post");
    sim::desktop().post(event);
  }
  const std::vector<CGRect> &activeDisplays() override {
    calls.push_back("displays");
    return sim::desktop().activeDisplays();
  }
  bool accessibilityTrusted(bool prompt) override {
    return sim::desktop().accessibilityTrusted(prompt);
  }
  double wallClock() override { return sim::desktop().wallClock(); }
};

class MotionOrder : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    platform::installDesktop(&recorder_);
  }
  void TearDown() override {
    platform::installDesktop(&sim::desktop());
    SimTest::TearDown();
  }
  RecordingDesktop recorder_;
};

TEST_F(MotionOrder, RelativeMoveMeasuresTheDesktopBeforeAskingForTheCursor) {
  desktop().displays = {kScreen, {{640, 0}, {320, 240}}};
  synth::relativeMove(1, 1);
  // The simulated desktop is asked for its displays by both list calls and by the
  // bounds call of each display; then comes the cursor, then the event.
  const std::vector<std::string> expected{"displays", "displays", "displays", "displays",
                                          "cursor",   "mouse",    "post"};
  EXPECT_EQ(recorder_.calls, expected);
}

}  // namespace
