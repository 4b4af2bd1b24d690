// The steps that a real desktop is asked for, event by event: the routing that every
// real desktop shares, seen through a desktop that writes its steps down.
#include "platform/desktop/real_desktop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::EventData;
using platform::EventKind;
using platform::PointerButton;

std::string named(PointerButton button) {
  switch (button) {
    case PointerButton::left:
      return "left";
    case PointerButton::middle:
      return "middle";
    case PointerButton::right:
      return "right";
  }
  return "?";
}

std::string point(CGPoint location) {
  return std::to_string(static_cast<int>(location.x)) + "," +
         std::to_string(static_cast<int>(location.y));
}

class Steps final : public platform::RealDesktop {
 public:
  bool taking = true;
  std::string steps;

  bool creates(platform::Creation) override { return true; }
  CGPoint cursorLocation() override { return CGPoint{0, 0}; }
  const std::vector<CGRect> &activeDisplays() override { return none_; }
  bool accessibilityTrusted(bool) override { return taking; }

 private:
  bool takesEvents() override { return taking; }
  void moveTo(CGPoint location) override { steps += "move " + point(location) + "; "; }
  void button(PointerButton button, CGPoint location, bool down) override {
    steps += named(button) + (down ? " down " : " up ") + point(location) + "; ";
  }
  void key(CGKeyCode keyCode, bool down) override {
    steps += "key " + std::to_string(keyCode) + (down ? " down; " : " up; ");
  }
  void text(std::u16string_view units) override {
    steps += "text " + std::string(units.begin(), units.end()) + "; ";
  }
  void wheel(int32_t vertical, int32_t horizontal) override {
    steps += "wheel " + std::to_string(vertical) + " " + std::to_string(horizontal) + "; ";
  }
  void flush() override { steps += "flush; "; }
  void forgetReadings() override { steps += "forget"; }

  std::vector<CGRect> none_;
};

EventData mouse(CGEventType type, CGMouseButton button = kCGMouseButtonLeft) {
  EventData event;
  event.kind = EventKind::mouse;
  event.type = type;
  event.button = button;
  event.location = CGPoint{12, 34};
  return event;
}

EventData keyboard(bool down, const char16_t *units = nullptr) {
  EventData event;
  event.kind = EventKind::keyboard;
  event.type = down ? kCGEventKeyDown : kCGEventKeyUp;
  event.keyCode = 56;
  event.keyDown = down;
  if (units != nullptr) {
    event.hasUnits = true;
    event.units = units;
  }
  return event;
}

EventData modifier(bool down) {
  EventData event = keyboard(down);
  event.type = kCGEventFlagsChanged;
  return event;
}

EventData scroll(uint32_t wheelCount) {
  EventData event;
  event.kind = EventKind::scroll;
  event.type = kCGEventScrollWheel;
  event.wheelCount = wheelCount;
  event.wheels = {-7, 5, 9};
  return event;
}

TEST(RealDesktop, RoutesEachEventToItsStep) {
  struct Case {
    const char *what;
    EventData event;
    const char *steps;
  };
  const Case cases[] = {
      {"a move", mouse(kCGEventMouseMoved), "move 12,34; flush; forget"},
      {"a drag of each button is a move", mouse(kCGEventRightMouseDragged, kCGMouseButtonRight),
       "move 12,34; flush; forget"},
      {"left press", mouse(kCGEventLeftMouseDown), "left down 12,34; flush; forget"},
      {"right release", mouse(kCGEventRightMouseUp, kCGMouseButtonRight),
       "right up 12,34; flush; forget"},
      {"center press", mouse(kCGEventOtherMouseDown, kCGMouseButtonCenter),
       "middle down 12,34; flush; forget"},
      {"center release", mouse(kCGEventOtherMouseUp, kCGMouseButtonCenter),
       "middle up 12,34; flush; forget"},
      {"key press", keyboard(true), "key 56 down; flush; forget"},
      {"key release", keyboard(false), "key 56 up; flush; forget"},
      {"a modifier's flags-changed event keeps its press", modifier(true),
       "key 56 down; flush; forget"},
      {"a modifier's flags-changed release", modifier(false), "key 56 up; flush; forget"},
      {"text comes with the press", keyboard(true, u"hi"), "text hi; flush; forget"},
      {"and types nothing on the release", keyboard(false, u"hi"), "flush; forget"},
      {"one wheel: none horizontal", scroll(1), "wheel -7 0; flush; forget"},
      {"two wheels", scroll(2), "wheel -7 5; flush; forget"},
      {"a third wheel goes nowhere", scroll(3), "wheel -7 5; flush; forget"},
      {"an empty event", EventData{}, "flush; forget"},
  };
  for (const Case &c : cases) {
    Steps desktop;
    desktop.post(c.event);
    EXPECT_EQ(desktop.steps, c.steps) << c.what;
  }
}

// A desktop that takes no events is asked for nothing, but what it read is forgotten.
TEST(RealDesktop, DropsEventsWhileTheDesktopTakesNone) {
  for (const EventData &event : {mouse(kCGEventLeftMouseDown), keyboard(true), scroll(2)}) {
    Steps desktop;
    desktop.taking = false;
    desktop.post(event);
    EXPECT_EQ(desktop.steps, "forget");
  }
}

}  // namespace
