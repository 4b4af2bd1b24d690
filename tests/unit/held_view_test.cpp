// The simulated desktop's own view of what is pressed, kept from posted events alone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/quartz/event.h"
#include "platform/sim/sim_desktop.h"

namespace {

platform::EventData mouseEvent(CGEventType type, CGMouseButton button) {
  platform::EventData event;
  event.kind = platform::EventKind::mouse;
  event.type = type;
  event.button = button;
  return event;
}

platform::EventData keyEvent(CGEventType type, CGKeyCode code, bool down, CGEventFlags flags = 0) {
  platform::EventData event;
  event.kind = platform::EventKind::keyboard;
  event.type = type;
  event.keyCode = code;
  event.keyDown = down;
  event.flags = flags;
  return event;
}

struct Case {
  const char *what;
  std::vector<platform::EventData> posted;
  std::map<CGMouseButton, long> buttons;
  std::set<CGKeyCode> keys;
  CGEventFlags modifierFlags;
};

const Case kCases[] = {
    {"two presses of the left button need two releases",
     {mouseEvent(kCGEventLeftMouseDown, kCGMouseButtonLeft),
      mouseEvent(kCGEventLeftMouseDown, kCGMouseButtonLeft),
      mouseEvent(kCGEventLeftMouseUp, kCGMouseButtonLeft)},
     {{kCGMouseButtonLeft, 1}},
     {},
     0},
    {"a release of a button that is up changes nothing",
     {mouseEvent(kCGEventRightMouseUp, kCGMouseButtonRight),
      mouseEvent(kCGEventRightMouseDown, kCGMouseButtonRight)},
     {{kCGMouseButtonRight, 1}},
     {},
     0},
    {"each platform button is counted apart",
     {mouseEvent(kCGEventOtherMouseDown, kCGMouseButtonCenter),
      mouseEvent(kCGEventLeftMouseDown, kCGMouseButtonLeft),
      mouseEvent(kCGEventOtherMouseUp, kCGMouseButtonCenter)},
     {{kCGMouseButtonLeft, 1}},
     {},
     0},
    {"motion holds nothing",
     {mouseEvent(kCGEventLeftMouseDragged, kCGMouseButtonLeft),
      mouseEvent(kCGEventMouseMoved, kCGMouseButtonLeft)},
     {},
     {},
     0},
    {"a key pressed twice is released once",
     {keyEvent(kCGEventKeyDown, 0, true), keyEvent(kCGEventKeyDown, 0, true),
      keyEvent(kCGEventKeyUp, 0, false), keyEvent(kCGEventKeyDown, 57, true)},
     {},
     {57},
     0},
    {"flags-changed events press and release by how they were created",
     {keyEvent(kCGEventFlagsChanged, 56, true, kCGEventFlagMaskShift),
      keyEvent(kCGEventFlagsChanged, 60, true, kCGEventFlagMaskShift),
      keyEvent(kCGEventFlagsChanged, 56, false, kCGEventFlagMaskShift)},
     {},
     {60},
     kCGEventFlagMaskShift},
    {"the last flags-changed event sets the flags; other events' flags do not",
     {keyEvent(kCGEventFlagsChanged, 55, true, kCGEventFlagMaskCommand),
      keyEvent(kCGEventFlagsChanged, 55, false, kCGEventFlagMaskNonCoalesced),
      keyEvent(kCGEventKeyDown, 1, true, kCGEventFlagMaskShift)},
     {},
     {1},
     0},
};

TEST(HeldView, FollowsPressesAndReleases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    sim::SimDesktop &desktop = sim::desktop();
    desktop.reset();
    for (const auto &event : c.posted) desktop.post(event);
    EXPECT_EQ(desktop.held.buttons, c.buttons);
    EXPECT_EQ(desktop.held.keys, c.keys);
    EXPECT_EQ(desktop.held.modifierFlags, c.modifierFlags);
    EXPECT_EQ(desktop.held.empty(), c.buttons.empty() && c.keys.empty() && c.modifierFlags == 0);
  }
  sim::desktop().reset();
  EXPECT_TRUE(sim::desktop().held.empty());
}

}  // namespace
