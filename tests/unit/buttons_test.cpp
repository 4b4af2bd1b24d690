// Button presses and releases, and click counting by time and distance, on a set clock.
#include "synth/buttons.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/quartz/keycodes.h"

namespace {

using synth::state;

// An ordinary wall-clock reading: sums of it and quarter seconds stay exact.
constexpr double kT0 = 1.7e9;

class Buttons : public SimTest {
 protected:
  // One press at a time and place, as a controller sends it.
  void press(double at, int64_t button, CGPoint where) {
    desktop().clock = at;
    line(command("md", button, where));
  }
  void release(int64_t button, CGPoint where) { line(command("mu", button, where)); }

  static std::string command(const char *code, int64_t button, CGPoint where) {
    char text[128];
    std::snprintf(text, sizeof text, R"({"t":"%s","x":%.17g,"y":%.17g,"b":%lld})", code, where.x,
                  where.y, static_cast<long long>(button));
    return text;
  }
};

TEST_F(Buttons, WorkedSequenceOfPressesAndReleases) {
  struct Step {
    double time;  // from the first press
    int64_t button;
    CGPoint pos;
    int64_t click;
    CGEventType down, up;
    CGMouseButton platformButton;
  };
  const Step steps[] = {
      {0.00, 0, {200, 300}, 1, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft},
      {0.25, 0, {200, 300}, 2, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft},
      {0.50, 0, {200, 300}, 3, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft},
      {0.75, 0, {200, 300}, 3, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft},
      {1.25, 0, {200, 300}, 1, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft},
      {1.45, 1, {200, 300}, 1, kCGEventRightMouseDown, kCGEventRightMouseUp, kCGMouseButtonRight},
      {1.65, 1, {205, 305}, 2, kCGEventRightMouseDown, kCGEventRightMouseUp, kCGMouseButtonRight},
      {1.85, 1, {211, 311}, 1, kCGEventRightMouseDown, kCGEventRightMouseUp, kCGMouseButtonRight},
  };
  for (const Step &step : steps) {
    press(kT0 + step.time, step.button, step.pos);
    release(step.button, step.pos);
  }
  auto posted = events();
  ASSERT_EQ(posted.size(), 2 * std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const auto &down = posted[2 * i];
    const auto &up = posted[2 * i + 1];
    EXPECT_EQ(down.type, step.down);
    EXPECT_EQ(up.type, step.up);
    EXPECT_EQ(down.button, step.platformButton);
    EXPECT_EQ(up.button, step.platformButton);
    EXPECT_EQ(down.field(kCGMouseEventClickState), step.click);
    EXPECT_EQ(up.field(kCGMouseEventClickState), step.click);
    EXPECT_EQ(down.location.x, step.pos.x);
    EXPECT_EQ(down.location.y, step.pos.y);
    EXPECT_EQ(up.location.x, step.pos.x);
    EXPECT_EQ(down.flags, 0u);
  }
  EXPECT_TRUE(state.buttonsDown.empty());
}

// Two or more presses of which only the last one's click state is checked; each is
// measured against the press just before it.
struct SeriesCase {
  const char *what;
  struct Press {
    double time;
    int64_t button;
    CGPoint pos;
  };
  std::vector<Press> presses;
  std::vector<int64_t> clicks;  // the click state of each press
};

const SeriesCase kSeries[] = {
    // The first press at time 0, so the second's time is the difference exactly.
    {"exactly the interval", {{0, 0, {100, 100}}, {0.45, 0, {100, 100}}}, {1, 1}},
    {"just within the interval",
     {{0, 0, {100, 100}}, {std::nextafter(0.45, 0.0), 0, {100, 100}}},
     {1, 2}},
    {"exactly the distance in x", {{0, 0, {100, 100}}, {0.1, 0, {108, 100}}}, {1, 1}},
    {"exactly the distance in y", {{0, 0, {100, 100}}, {0.1, 0, {100, 92}}}, {1, 1}},
    {"just within the distance", {{0, 0, {100, 100}}, {0.1, 0, {107.99999, 100}}}, {1, 2}},
    {"straight-line distance, not per axis", {{0, 0, {100, 100}}, {0.1, 0, {106, 106}}}, {1, 1}},
    {"the clock set back", {{10, 0, {100, 100}}, {5, 0, {100, 100}}}, {1, 2}},
    {"a drift measured from the previous press only",
     {{0, 0, {0, 0}}, {0.2, 0, {5, 5}}, {0.4, 0, {10, 10}}, {0.6, 0, {15, 15}}},
     {1, 2, 3, 3}},
    {"slow presses measured from the previous press only",
     {{0, 0, {0, 0}}, {0.4, 0, {0, 0}}, {0.8, 0, {0, 0}}, {1.2, 0, {0, 0}}},
     {1, 2, 3, 3}},
    {"another index that posts the same left events",
     {{0, 0, {100, 100}}, {0.1, 5, {100, 100}}, {0.2, 5, {100, 100}}},
     {1, 1, 2}},
    {"a negative index and 0", {{0, -1, {0, 0}}, {0.1, 0, {0, 0}}}, {1, 1}},
    {"back to the first button", {{0, 0, {0, 0}}, {0.1, 1, {0, 0}}, {0.2, 0, {0, 0}}}, {1, 1, 1}},
};

TEST_F(Buttons, ClickSeriesByButtonTimeAndDistance) {
  for (const SeriesCase &row : kSeries) {
    SCOPED_TRACE(row.what);
    SetUp();  // every series starts from a fresh state and desktop
    for (const auto &p : row.presses) {
      press(p.time, p.button, p.pos);
      release(p.button, p.pos);
    }
    auto posted = events();
    ASSERT_EQ(posted.size(), 2 * row.presses.size());
    for (size_t i = 0; i < row.presses.size(); ++i) {
      EXPECT_EQ(posted[2 * i].field(kCGMouseEventClickState), row.clicks[i]) << "press " << i;
      EXPECT_EQ(posted[2 * i + 1].field(kCGMouseEventClickState), row.clicks[i]) << "release " << i;
    }
  }
}

TEST_F(Buttons, IndicesAreKeptAndMappedToPlatformButtons) {
  struct Row {
    int64_t index;
    CGEventType down, up, drag;
    CGMouseButton button;
  };
  const Row rows[] = {
      {0, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
      {1, kCGEventRightMouseDown, kCGEventRightMouseUp, kCGEventRightMouseDragged,
       kCGMouseButtonRight},
      {2, kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGEventOtherMouseDragged,
       kCGMouseButtonCenter},
      {3, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
      {7, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
      {-5, kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged,
       kCGMouseButtonLeft},
      {std::numeric_limits<int64_t>::max(), kCGEventLeftMouseDown, kCGEventLeftMouseUp,
       kCGEventLeftMouseDragged, kCGMouseButtonLeft},
      {std::numeric_limits<int64_t>::min(), kCGEventLeftMouseDown, kCGEventLeftMouseUp,
       kCGEventLeftMouseDragged, kCGMouseButtonLeft},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.index);
    SetUp();
    synth::mouseDown(row.index, state.pos);
    EXPECT_EQ(state.buttonsDown, std::set<int64_t>{row.index});
    EXPECT_EQ(state.lastClickButton, row.index);
    synth::move(state.pos);
    synth::mouseUp(row.index, state.pos);
    EXPECT_TRUE(state.buttonsDown.empty());
    auto posted = events();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].type, row.down);
    EXPECT_EQ(posted[1].type, row.drag);
    EXPECT_EQ(posted[2].type, row.up);
    for (const auto &event : posted) EXPECT_EQ(event.button, row.button);
  }
}

TEST_F(Buttons, DistinctIndicesAreHeldApart) {
  desktop().clock = kT0;
  synth::mouseDown(0, state.pos);
  desktop().clock = kT0 + 0.1;
  synth::mouseDown(5, state.pos);
  EXPECT_EQ(state.buttonsDown, (std::set<int64_t>{0, 5}));
  synth::mouseUp(5, state.pos);
  EXPECT_EQ(state.buttonsDown, std::set<int64_t>{0}) << "releasing 5 leaves 0 held";
  synth::move(state.pos);
  auto posted = events();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].type, kCGEventLeftMouseDown);
  EXPECT_EQ(posted[1].type, kCGEventLeftMouseDown);
  EXPECT_EQ(posted[1].field(kCGMouseEventClickState), 1) << "5 does not continue 0's series";
  EXPECT_EQ(posted[2].type, kCGEventLeftMouseUp);
  EXPECT_EQ(posted[3].type, kCGEventLeftMouseDragged);
}

TEST_F(Buttons, PressesAndReleasesAreNeverRefused) {
  // A second press while held posts again and keeps one entry.
  desktop().clock = kT0;
  synth::mouseDown(0, state.pos);
  desktop().clock = kT0 + 0.1;
  synth::mouseDown(0, state.pos);
  EXPECT_EQ(state.buttonsDown, std::set<int64_t>{0});
  synth::mouseUp(0, state.pos);
  EXPECT_TRUE(state.buttonsDown.empty()) << "one release empties it";
  // A release of what is not held is posted all the same, with the present count.
  synth::mouseUp(1, state.pos);
  EXPECT_TRUE(state.buttonsDown.empty());
  auto posted = events();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[1].type, kCGEventLeftMouseDown);
  EXPECT_EQ(posted[1].field(kCGMouseEventClickState), 2);
  EXPECT_EQ(posted[3].type, kCGEventRightMouseUp);
  EXPECT_EQ(posted[3].button, kCGMouseButtonRight);
  EXPECT_EQ(posted[3].field(kCGMouseEventClickState), 2);
}

TEST_F(Buttons, ReleasesCarryTheCountOfTheLatestPressOfAnyButton) {
  state.pos = CGPoint{50, 50};
  desktop().clock = kT0;
  synth::mouseDown(0, state.pos);
  desktop().clock = kT0 + 0.1;
  synth::mouseUp(0, state.pos);
  synth::mouseDown(0, state.pos);  // a double click of 0
  desktop().clock = kT0 + 0.2;
  synth::mouseDown(1, state.pos);  // while 0 is held: a single click of 1
  synth::mouseUp(0, state.pos);
  synth::mouseUp(1, state.pos);
  auto posted = events();
  ASSERT_EQ(posted.size(), 6u);
  EXPECT_EQ(posted[2].field(kCGMouseEventClickState), 2);
  EXPECT_EQ(posted[3].field(kCGMouseEventClickState), 1);
  EXPECT_EQ(posted[4].type, kCGEventLeftMouseUp);
  EXPECT_EQ(posted[4].field(kCGMouseEventClickState), 1) << "the right button's count";
  EXPECT_EQ(posted[5].field(kCGMouseEventClickState), 1);
}

TEST_F(Buttons, ReleaseTouchesNoClickData) {
  state.pos = CGPoint{50, 50};
  desktop().clock = kT0;
  synth::mouseDown(0, state.pos);
  desktop().clock = kT0 + 0.3;
  state.pos = CGPoint{500, 500};
  synth::mouseUp(3, state.pos);
  EXPECT_EQ(state.lastClickTime, kT0);
  EXPECT_EQ(state.lastClickPos.x, 50);
  EXPECT_EQ(state.lastClickButton, 0);
  EXPECT_EQ(state.clickCount, 1);
  // And so does not break the series: 0.4 s after the press, at its place.
  desktop().clock = kT0 + 0.4;
  state.pos = CGPoint{50, 50};
  synth::mouseDown(0, state.pos);
  EXPECT_EQ(state.clickCount, 2);
}

TEST_F(Buttons, APressThatCannotBePostedStillCounts) {
  state.pos = CGPoint{10, 10};
  desktop().failing = {sim::Creation::mouse};
  desktop().clock = kT0;
  synth::mouseDown(0, state.pos);
  desktop().clock = kT0 + 0.3;
  synth::mouseDown(0, state.pos);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state.clickCount, 2);
  EXPECT_EQ(state.lastClickTime, kT0 + 0.3);
  EXPECT_EQ(state.lastClickButton, 0);
  EXPECT_EQ(state.buttonsDown, std::set<int64_t>{0});

  desktop().failing = {};
  desktop().clock = kT0 + 0.6;  // 0.6 s after the first press, 0.3 s after the second
  synth::mouseDown(0, state.pos);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].field(kCGMouseEventClickState), 3);

  desktop().failing = {sim::Creation::mouse};
  synth::mouseUp(0, state.pos);
  EXPECT_TRUE(state.buttonsDown.empty()) << "a release that cannot be posted still releases";
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(Buttons, HeldModifiersRideOnPressAndRelease) {
  desktop().physicalFlags = kCGEventFlagMaskCommand;
  state.keysDown = {kVK_RightOption};
  synth::mouseDown(2, state.pos);
  synth::mouseUp(2, state.pos);
  auto posted = events();
  ASSERT_EQ(posted.size(), 2u);
  for (const auto &event : posted) {
    EXPECT_EQ(event.flags, kCGEventFlagMaskCommand | kCGEventFlagMaskAlternate);
  }
}

TEST_F(Buttons, MdAndMuTakeTheirPlaceAndButtonFromTheCommand) {
  struct Row {
    const char *line;
    CGPoint at;
    int64_t index;  // the held index after "md"
    CGEventType type;
  };
  // pos starts at (7, 8) and the cursor at (300, 200); every row starts afresh.
  const Row rows[] = {
      {R"({"t":"md"})", {300, 200}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","x":null})", {7, 8}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","x":100})", {7, 8}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","x":"100","y":"200"})", {7, 8}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","x":100,"y":-2.5})", {100, -2.5}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","y":300})", {300, 200}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","b":1})", {300, 200}, 1, kCGEventRightMouseDown},
      {R"({"t":"md","b":1.0})", {300, 200}, 1, kCGEventRightMouseDown},
      {R"({"t":"md","b":1e0})", {300, 200}, 1, kCGEventRightMouseDown},
      {R"({"t":"md","b":"1"})", {300, 200}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","b":1.5})", {300, 200}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","b":null})", {300, 200}, 0, kCGEventLeftMouseDown},
      {R"({"t":"md","b":7})", {300, 200}, 7, kCGEventLeftMouseDown},
      {R"({"t":"md","b":-2})", {300, 200}, -2, kCGEventLeftMouseDown},
      {R"({"t":"md","b":2,"x":1,"y":2})", {1, 2}, 2, kCGEventOtherMouseDown},
      {R"({"t":"mu"})", {300, 200}, 0, kCGEventLeftMouseUp},
      {R"({"t":"mu","x":null,"b":1.0})", {7, 8}, 1, kCGEventRightMouseUp},
      {R"({"t":"mu","y":300,"b":"1"})", {300, 200}, 0, kCGEventLeftMouseUp},
      {R"({"t":"mu","x":4,"y":5,"b":2})", {4, 5}, 2, kCGEventOtherMouseUp},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    SetUp();
    state.pos = CGPoint{7, 8};
    desktop().cursor = CGPoint{300, 200};
    bool press = std::string_view(row.line).find("\"md\"") != std::string_view::npos;
    if (!press) state.buttonsDown = {row.index, 99};
    line(row.line);
    EXPECT_EQ(state.pos.x, row.at.x);
    EXPECT_EQ(state.pos.y, row.at.y);
    if (press) {
      EXPECT_EQ(state.buttonsDown, std::set<int64_t>{row.index});
    } else {
      EXPECT_EQ(state.buttonsDown, std::set<int64_t>{99}) << "only its own index is released";
    }
    auto posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, row.type);
    EXPECT_EQ(posted[0].location.x, row.at.x);
    EXPECT_EQ(posted[0].location.y, row.at.y);
  }
}

TEST_F(Buttons, WithoutACursorThePressStaysAtPos) {
  state.pos = CGPoint{7, 8};
  desktop().cursor = CGPoint{300, 200};
  desktop().failing = {sim::Creation::cursor};
  line(R"({"t":"md"})");
  line(R"({"t":"mu","y":1})");
  auto posted = events();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].location.x, 7);
  EXPECT_EQ(posted[1].location.y, 8);
}

}  // namespace
