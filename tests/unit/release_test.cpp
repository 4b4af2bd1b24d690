// Releasing everything held: buttons first, then ordinary keys, then modifier keys.
#include "synth/release.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "fixture.h"
#include "platform/quartz/keycodes.h"

namespace {

using synth::state;

constexpr CGEventFlags kPhysical = kCGEventFlagMaskNonCoalesced;
constexpr CGEventFlags kShift = kCGEventFlagMaskShift;
constexpr CGEventFlags kCommand = kCGEventFlagMaskCommand;
constexpr CGEventFlags kOption = kCGEventFlagMaskAlternate;

// A released button or key as the test compares it.
struct Seen {
  CGEventType type;
  int64_t code;  // the platform button of a mouse event, the key code of a key event
  CGEventFlags flags;
  auto operator<=>(const Seen &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Seen &seen) {
  return out << "{type " << seen.type << ", code " << seen.code << ", flags 0x" << std::hex
             << seen.flags << std::dec << "}";
}

struct ReleaseCase {
  const char *what;
  std::set<int64_t> buttons;
  std::set<CGKeyCode> keys;
  std::set<platform::Creation> failing;
  // Each group in any order within itself; the groups in this order.
  std::vector<Seen> buttonUps;
  std::vector<Seen> keyUps;
  std::set<CGKeyCode> flagsChanged;  // their flags: the modifiers not yet released
};

const ReleaseCase kReleases[] = {
    {"nothing held", {}, {}, {}, {}, {}, {}},
    {"two indices that are both left buttons",
     {0, 5},
     {},
     {},
     {{kCGEventLeftMouseUp, kCGMouseButtonLeft, kPhysical},
      {kCGEventLeftMouseUp, kCGMouseButtonLeft, kPhysical}},
     {},
     {}},
    {"right, other and a negative index",
     {1, 2, -3},
     {},
     {},
     {{kCGEventRightMouseUp, kCGMouseButtonRight, kPhysical},
      {kCGEventOtherMouseUp, kCGMouseButtonCenter, kPhysical},
      {kCGEventLeftMouseUp, kCGMouseButtonLeft, kPhysical}},
     {},
     {}},
    {"a button goes up with Shift still held",
     {1},
     {kVK_Shift},
     {},
     {{kCGEventRightMouseUp, kCGMouseButtonRight, kPhysical | kShift}},
     {},
     {kVK_Shift}},
    {"both Shift keys", {}, {kVK_Shift, kVK_RightShift}, {}, {}, {}, {kVK_Shift, kVK_RightShift}},
    {"a key goes up with Shift still held",
     {},
     {kVK_Shift, kVK_ANSI_A},
     {},
     {},
     {{kCGEventKeyUp, kVK_ANSI_A, kPhysical | kShift}},
     {kVK_Shift}},
    {"Caps Lock is an ordinary key",
     {},
     {kVK_CapsLock},
     {},
     {},
     {{kCGEventKeyUp, kVK_CapsLock, kPhysical}},
     {}},
    {"a shortcut in the middle of a drag",
     {0, 1},
     {kVK_Command, kVK_Option, kVK_RightShift, kVK_ANSI_A, kVK_CapsLock, kVK_LeftArrow},
     {},
     {{kCGEventLeftMouseUp, kCGMouseButtonLeft, kPhysical | kCommand | kOption | kShift},
      {kCGEventRightMouseUp, kCGMouseButtonRight, kPhysical | kCommand | kOption | kShift}},
     {{kCGEventKeyUp, kVK_ANSI_A, kPhysical | kCommand | kOption | kShift},
      {kCGEventKeyUp, kVK_CapsLock, kPhysical | kCommand | kOption | kShift},
      {kCGEventKeyUp, kVK_LeftArrow, kPhysical | kCommand | kOption | kShift}},
     {kVK_Command, kVK_Option, kVK_RightShift}},
    {"button-up events cannot be made",
     {0, 2},
     {kVK_Shift, kVK_ANSI_S},
     {platform::Creation::mouse},
     {},
     {{kCGEventKeyUp, kVK_ANSI_S, kPhysical | kShift}},
     {kVK_Shift}},
    {"key-up events cannot be made",
     {1},
     {kVK_Shift, kVK_ANSI_S},
     {platform::Creation::keyUp},
     {{kCGEventRightMouseUp, kCGMouseButtonRight, kPhysical | kShift}},
     {},
     {}},
};

int groupOf(CGEventType type) {
  if (type == kCGEventKeyUp) return 1;
  if (type == kCGEventFlagsChanged) return 2;
  return 0;
}

void PrintTo(const ReleaseCase &row, std::ostream *out) { *out << row.what; }

class Reset : public SimTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(Reset, ReleasesEveryHeldButtonAndKey) {
  const ReleaseCase &row = GetParam();
  SCOPED_TRACE(row.what);
  desktop().physicalFlags = kPhysical;
  desktop().failing = row.failing;
  state.pos = CGPoint{30, 40};
  state.clickCount = 2;
  state.lastClickTime = 5;
  state.lastClickPos = CGPoint{31, 41};
  state.lastClickButton = 1;
  state.buttonsDown = row.buttons;
  state.keysDown = row.keys;

  synth::reset();

  EXPECT_TRUE(state.buttonsDown.empty());
  EXPECT_TRUE(state.keysDown.empty());
  EXPECT_EQ(state.pos.x, 30);
  EXPECT_EQ(state.pos.y, 40);
  EXPECT_EQ(state.clickCount, 2);
  EXPECT_EQ(state.lastClickTime, 5);
  EXPECT_EQ(state.lastClickPos.x, 31);
  EXPECT_EQ(state.lastClickPos.y, 41);
  EXPECT_EQ(state.lastClickButton, 1);

  std::vector<Seen> buttonUps, keyUps;
  std::vector<CGKeyCode> flagsChangedKeys;
  int group = 0;
  std::set<CGKeyCode> modifiersLeft;
  for (CGKeyCode code : row.flagsChanged) modifiersLeft.insert(code);
  for (const auto &event : events()) {
    ASSERT_GE(groupOf(event.type), group) << "out of order: type " << event.type;
    group = groupOf(event.type);
    if (group == 0) {
      EXPECT_EQ(event.location.x, 30);
      EXPECT_EQ(event.location.y, 40);
      EXPECT_EQ(event.field(kCGMouseEventClickState), 2);
      buttonUps.push_back({event.type, event.button, event.flags});
    } else if (group == 1) {
      keyUps.push_back({event.type, event.keyCode, event.flags});
    } else {
      // Exactly the flags of the modifier keys that are still to be released.
      modifiersLeft.erase(event.keyCode);
      CGEventFlags expected = 0;
      for (CGKeyCode code : modifiersLeft) expected |= state.modifierFlags.at(code);
      EXPECT_EQ(event.flags, expected) << "key " << event.keyCode;
      EXPECT_FALSE(event.keyDown);
      flagsChangedKeys.push_back(event.keyCode);
    }
  }
  auto sorted = [](auto items) {
    std::sort(items.begin(), items.end());
    return items;
  };
  EXPECT_EQ(sorted(buttonUps), sorted(row.buttonUps));
  EXPECT_EQ(sorted(keyUps), sorted(row.keyUps));
  EXPECT_EQ(flagsChangedKeys.size(), row.flagsChanged.size());
  EXPECT_EQ(std::set<CGKeyCode>(flagsChangedKeys.begin(), flagsChangedKeys.end()),
            row.flagsChanged);

  desktop().log.clear();
  synth::reset();
  EXPECT_TRUE(events().empty()) << "a second reset posted";
}

INSTANTIATE_TEST_SUITE_P(Held, Reset, ::testing::ValuesIn(kReleases));

TEST_F(SimTest, ResetCommandReadsNoMember) {
  line(R"({"t":"kd","k":12})");
  desktop().log.clear();
  line(R"({"t":"reset","k":56,"b":1})");
  auto posted = events();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].type, kCGEventKeyUp);
  EXPECT_EQ(posted[0].keyCode, 12);
  EXPECT_TRUE(state.keysDown.empty());
}

// After a reset nothing drags and no flag rides along, but a click series goes on.
TEST_F(SimTest, AfterResetMovesAreBareAndClickSeriesContinue) {
  desktop().clock = 1000.0;
  line(R"({"t":"kd","k":55})");
  line(R"({"t":"md","x":50,"y":60,"b":0})");
  line(R"({"t":"reset"})");
  desktop().log.clear();
  line(R"({"t":"mv","x":50,"y":60})");
  desktop().clock = 1000.2;
  line(R"({"t":"md","x":50,"y":60,"b":0})");
  auto posted = events();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].type, kCGEventMouseMoved);
  EXPECT_EQ(posted[0].flags, 0u);
  EXPECT_EQ(posted[1].type, kCGEventLeftMouseDown);
  EXPECT_EQ(posted[1].flags, 0u);
  EXPECT_EQ(posted[1].field(kCGMouseEventClickState), 2);
}

}  // namespace
