// A posted event, taken apart into the steps of a real desktop.
#include "platform/desktop/real_desktop.h"

namespace platform {

namespace {

PointerButton pointerButton(CGMouseButton button) {
  switch (button) {
    case kCGMouseButtonRight:
      return PointerButton::right;
    case kCGMouseButtonCenter:
      return PointerButton::middle;
    default:
      return PointerButton::left;
  }
}

}  // namespace

void RealDesktop::post(const EventData &event) {
  if (takesEvents()) {
    switch (event.kind) {
      case EventKind::mouse:
        postMouse(event);
        break;
      case EventKind::keyboard:
        if (!event.hasUnits) {
          key(event.keyCode, event.keyDown);
        } else if (event.keyDown) {
          text(event.units);
        }
        break;
      case EventKind::scroll:
        wheel(event.wheels[0], event.wheelCount >= 2 ? event.wheels[1] : 0);
        break;
      case EventKind::empty:
        break;
    }
    flush();
  }
  forgetReadings();
}

void RealDesktop::postMouse(const EventData &event) {
  switch (event.type) {
    case kCGEventMouseMoved:
    case kCGEventLeftMouseDragged:
    case kCGEventRightMouseDragged:
    case kCGEventOtherMouseDragged:
      moveTo(event.location);
      return;
    case kCGEventLeftMouseDown:
    case kCGEventRightMouseDown:
    case kCGEventOtherMouseDown:
      button(pointerButton(event.button), event.location, true);
      return;
    case kCGEventLeftMouseUp:
    case kCGEventRightMouseUp:
    case kCGEventOtherMouseUp:
      button(pointerButton(event.button), event.location, false);
      return;
    default:
      return;
  }
}

double RealDesktop::wallClock() { return systemWallClock(); }

}  // namespace platform
