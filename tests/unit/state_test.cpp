// Held-modifier flags, posting, button types and absolute motion.
#include <vector>

#include "fixture.h"
#include "platform/quartz/keycodes.h"
#include "platform/quartz/owned.h"

namespace {

using synth::state;

TEST_F(SimTest, StartingValues) {
  EXPECT_EQ(state.pos.x, 0);
  EXPECT_EQ(state.pos.y, 0);
  EXPECT_TRUE(state.buttonsDown.empty());
  EXPECT_TRUE(state.keysDown.empty());
  EXPECT_EQ(state.lastClickTime, 0);
  EXPECT_EQ(state.lastClickPos.x, -1000);
  EXPECT_EQ(state.lastClickPos.y, -1000);
  EXPECT_EQ(state.lastClickButton, -1);
  EXPECT_EQ(state.clickCount, 1);
  EXPECT_EQ(state.modifierFlags.size(), 9u);
  EXPECT_EQ(synth::currentFlags(), 0u);
}

struct FlagsCase {
  std::vector<CGKeyCode> held;
  CGEventFlags flags;
};

// Every key code from `first` to `last`, and those of `more`.
std::vector<CGKeyCode> codes(int first, int last, std::vector<CGKeyCode> more = {}) {
  for (int code = first; code <= last; ++code) more.push_back(static_cast<CGKeyCode>(code));
  return more;
}

const FlagsCase kFlags[] = {
    {{}, 0},
    {{kVK_Shift}, kCGEventFlagMaskShift},
    {{kVK_RightShift}, kCGEventFlagMaskShift},
    {{kVK_Shift, kVK_RightShift}, kCGEventFlagMaskShift},  // a pair shares one flag
    {{kVK_Command}, kCGEventFlagMaskCommand},
    {{kVK_RightCommand}, kCGEventFlagMaskCommand},
    {{kVK_Option}, kCGEventFlagMaskAlternate},
    {{kVK_RightOption}, kCGEventFlagMaskAlternate},
    {{kVK_Control}, kCGEventFlagMaskControl},
    {{kVK_RightControl}, kCGEventFlagMaskControl},
    {{kVK_Function}, kCGEventFlagMaskSecondaryFn},
    {{kVK_CapsLock}, 0},  // an ordinary key here
    {{kVK_ANSI_A, 12, 65535}, 0},
    {{kVK_Command, kVK_Option, kVK_ANSI_A}, kCGEventFlagMaskCommand | kCGEventFlagMaskAlternate},
    {{kVK_Command, kVK_RightShift, kVK_Option, kVK_RightControl, kVK_Function},
     kCGEventFlagMaskCommand | kCGEventFlagMaskShift | kCGEventFlagMaskAlternate |
         kCGEventFlagMaskControl | kCGEventFlagMaskSecondaryFn},
    // More keys held than there are modifier keys.
    {codes(0, 50), 0},
    {codes(0, 50, {kVK_RightShift}), kCGEventFlagMaskShift},
    {codes(0, 127), kCGEventFlagMaskCommand | kCGEventFlagMaskShift | kCGEventFlagMaskAlternate |
                        kCGEventFlagMaskControl | kCGEventFlagMaskSecondaryFn},
    {codes(1000, 1020, {kVK_Function, kVK_RightOption}),
     kCGEventFlagMaskSecondaryFn | kCGEventFlagMaskAlternate},
};

class CurrentFlags : public SimTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(CurrentFlags, UnionOfHeldModifiers) {
  state.keysDown.insert(GetParam().held.begin(), GetParam().held.end());
  EXPECT_EQ(synth::currentFlags(), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Held, CurrentFlags, ::testing::ValuesIn(kFlags));

TEST_F(SimTest, PostMergesHeldFlagsIntoPlatformGivenOnes) {
  desktop().physicalFlags = kCGEventFlagMaskAlternate;  // as if Option were held physically
  state.keysDown = {kVK_Shift};
  platform::OwnedEvent event(
      CGEventCreateMouseEvent(state.source, kCGEventMouseMoved, CGPoint{1, 2}, kCGMouseButtonLeft));
  synth::post(event.get());
  synth::post(nullptr);  // posts nothing
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].flags, kCGEventFlagMaskAlternate | kCGEventFlagMaskShift);
}

TEST_F(SimTest, MouseTypesByButtonIndex) {
  struct Row {
    int64_t button;
    synth::MouseTypes types;
  };
  const synth::MouseTypes left{kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged,
                               kCGMouseButtonLeft};
  const Row rows[] = {
      {1,
       {kCGEventRightMouseDown, kCGEventRightMouseUp, kCGEventRightMouseDragged,
        kCGMouseButtonRight}},
      {2,
       {kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGEventOtherMouseDragged,
        kCGMouseButtonCenter}},
      {0, left},
      {3, left},
      {-7, left},
      {INT64_MIN, left},
      {INT64_MAX, left},
  };
  for (const Row &row : rows) {
    synth::MouseTypes got = synth::mouseTypes(row.button);
    EXPECT_EQ(got.down, row.types.down) << row.button;
    EXPECT_EQ(got.up, row.types.up) << row.button;
    EXPECT_EQ(got.drag, row.types.drag) << row.button;
    EXPECT_EQ(got.btn, row.types.btn) << row.button;
  }
}

struct MoveCase {
  std::vector<int64_t> held;
  CGEventType type;
  CGMouseButton button;
};

const MoveCase kMoves[] = {
    {{}, kCGEventMouseMoved, kCGMouseButtonLeft},
    {{0, 1}, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
    {{1, 2}, kCGEventRightMouseDragged, kCGMouseButtonRight},
    {{2}, kCGEventOtherMouseDragged, kCGMouseButtonCenter},
    {{5}, kCGEventLeftMouseDragged, kCGMouseButtonLeft},
    {{-1, 2}, kCGEventLeftMouseDragged, kCGMouseButtonLeft},  // -1 is the lowest
    {{2, 1}, kCGEventRightMouseDragged, kCGMouseButtonRight},
};

class MoveTypes : public SimTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTypes, MovedOrDraggedByLowestHeldIndex) {
  state.buttonsDown.insert(GetParam().held.begin(), GetParam().held.end());
  state.pos = CGPoint{12.5, -3};
  synth::move(state.pos);
  auto posted = events();
  ASSERT_EQ(posted.size(), 1u);
  const auto &event = posted[0];
  EXPECT_EQ(event.type, GetParam().type);
  EXPECT_EQ(event.button, GetParam().button);
  EXPECT_EQ(event.location.x, 12.5);
  EXPECT_EQ(event.location.y, -3);
  EXPECT_EQ(event.fieldCount, 0) << "move sets no field";
}

INSTANTIATE_TEST_SUITE_P(Held, MoveTypes, ::testing::ValuesIn(kMoves));

TEST_F(SimTest, MoveCarriesHeldAndPlatformFlags) {
  desktop().physicalFlags = kCGEventFlagMaskCommand;
  state.keysDown = {kVK_Control};
  synth::move(state.pos);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].flags, kCGEventFlagMaskCommand | kCGEventFlagMaskControl);
}

TEST_F(SimTest, MoveThatCannotBeCreatedPostsNothing) {
  desktop().failing = {sim::Creation::mouse};
  synth::move(state.pos);
  EXPECT_TRUE(events().empty());
}

TEST_F(SimTest, MvReadsPointOnlyWhenBothCoordinatesAreNumbers) {
  struct Row {
    const char *line;
    CGPoint posted;
  };
  // Each row follows the one before it: pos carries over.
  const Row rows[] = {
      {R"({"t":"mv"})", {0, 0}},
      {R"({"t":"mv","x":512,"y":384})", {512, 384}},
      {R"({"t":"mv","x":100})", {512, 384}},
      {R"({"t":"mv","y":100})", {512, 384}},
      {R"({"t":"mv","x":"100","y":"200"})", {512, 384}},
      {R"({"t":"mv","x":1,"y":null})", {512, 384}},
      {R"({"t":"mv","x":-1e2,"y":0.25})", {-100, 0.25}},
      {R"({"t":"mv","x":1e6,"y":-1e6})", {1e6, -1e6}},  // not clamped to the displays
  };
  for (const Row &row : rows) line(row.line);
  auto posted = events();
  ASSERT_EQ(posted.size(), std::size(rows));
  for (size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].type, kCGEventMouseMoved) << rows[i].line;
    EXPECT_EQ(posted[i].location.x, rows[i].posted.x) << rows[i].line;
    EXPECT_EQ(posted[i].location.y, rows[i].posted.y) << rows[i].line;
  }
  EXPECT_EQ(desktop().cursor.x, 1e6) << "the cursor follows posted mouse events";
}

TEST_F(SimTest, MvNeverAsksForTheCursor) {
  desktop().cursor = CGPoint{300, 200};
  line(R"({"t":"mv"})");
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].location.x, 0);
}

TEST_F(SimTest, CurrentLocationFallsBackToPos) {
  desktop().cursor = CGPoint{300, 200};
  state.pos = CGPoint{7, 8};
  EXPECT_EQ(synth::currentLocation().x, 300);
  desktop().failing = {sim::Creation::cursor};
  EXPECT_EQ(synth::currentLocation().x, 7);
  EXPECT_EQ(state.pos.x, 7) << "currentLocation changes nothing";
}

}  // namespace
