// The injection state, its held-modifier flags, posting, and absolute motion.
#include "synth/state.h"

#include "diagnostics/notes.h"
#include "platform/quartz/keycodes.h"
#include "platform/quartz/owned.h"

namespace synth {

InjectionState state;

std::map<CGKeyCode, CGEventFlags> modifierTable() {
  // The left and right key of a pair imply the same flag; Caps Lock is not here.
  return {
      {kVK_Command, kCGEventFlagMaskCommand},      {kVK_RightCommand, kCGEventFlagMaskCommand},
      {kVK_Shift, kCGEventFlagMaskShift},          {kVK_RightShift, kCGEventFlagMaskShift},
      {kVK_Option, kCGEventFlagMaskAlternate},     {kVK_RightOption, kCGEventFlagMaskAlternate},
      {kVK_Control, kCGEventFlagMaskControl},      {kVK_RightControl, kCGEventFlagMaskControl},
      {kVK_Function, kCGEventFlagMaskSecondaryFn},
  };
}

void setStartingValues() {
  state.pos = CGPoint{0, 0};
  state.buttonsDown.clear();
  state.keysDown.clear();
  state.lastClickTime = 0;
  state.lastClickPos = CGPoint{-1000, -1000};
  state.lastClickButton = -1;
  state.clickCount = 1;
  state.modifierFlags = modifierTable();
}

CGEventFlags currentFlags() {
  CGEventFlags flags = 0;
  // The same union either way; walking the smaller side keeps every event cheap
  // when a controller holds many keys.
  if (state.keysDown.size() <= state.modifierFlags.size()) {
    for (CGKeyCode key : state.keysDown) {
      auto entry = state.modifierFlags.find(key);
      if (entry != state.modifierFlags.end()) flags |= entry->second;
    }
  } else {
    for (const auto &[key, flag] : state.modifierFlags) {
      if (state.keysDown.count(key) != 0) flags |= flag;
    }
  }
  return flags;
}

void post(CGEventRef event) {
  if (event == nullptr) return;
  CGEventSetFlags(event, CGEventGetFlags(event) | currentFlags());
  CGEventPost(kCGHIDEventTap, event);
}

MouseTypes mouseTypes(int64_t button) {
  switch (button) {
    case 1:
      return {kCGEventRightMouseDown, kCGEventRightMouseUp, kCGEventRightMouseDragged,
              kCGMouseButtonRight};
    case 2:
      return {kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGEventOtherMouseDragged,
              kCGMouseButtonCenter};
    default:
      return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged,
              kCGMouseButtonLeft};
  }
}

CGPoint currentLocation() {
  platform::OwnedEvent event(CGEventCreate(nullptr));
  if (!event) {
    diagnostics::noteNotCreated(state.notes, "the event that reads the cursor",
                                "the last position instead");
    return state.pos;
  }
  return CGEventGetLocation(event.get());
}

MotionType motionType() {
  if (state.buttonsDown.empty()) return {kCGEventMouseMoved, kCGMouseButtonLeft};
  MouseTypes types = mouseTypes(*state.buttonsDown.begin());
  return {types.drag, types.btn};
}

void move(CGPoint point) {
  state.pos = point;
  MotionType motion = motionType();
  platform::OwnedEvent event(
      CGEventCreateMouseEvent(state.source, motion.type, state.pos, motion.btn));
  if (!event) {
    diagnostics::noteNotCreated(state.notes, "a mouse event", "nothing posted");
    return;
  }
  post(event.get());
}

}  // namespace synth
