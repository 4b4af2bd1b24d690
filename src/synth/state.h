// The one process-wide record of injection state and the steps every input
// operation rests on: held-modifier flags, posting, button types, absolute motion.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "diagnostics/notes.h"
#include "platform/quartz/quartz.h"

namespace synth {

struct InjectionState {
  CGEventSourceRef source = nullptr;  // may stay null: every constructor accepts that
  CGPoint pos{0, 0};
  std::set<int64_t> buttonsDown;  // ordered, so the lowest held index is the first
  std::set<CGKeyCode> keysDown;
  double lastClickTime = 0;
  CGPoint lastClickPos{-1000, -1000};
  int64_t lastClickButton = -1;
  int64_t clickCount = 1;  // always 1, 2 or 3
  std::map<CGKeyCode, CGEventFlags> modifierFlags;
  CFDictionaryRef opts = nullptr;
  bool trusted = false;
  // Where the operations' notes go, handed in by whoever runs them; null: nobody listens.
  diagnostics::Notes *notes = nullptr;
};

extern InjectionState state;

// Start-up's values for pos through modifierFlags, in declaration order.
void setStartingValues();

// The nine modifier keys and the flag each one implies.
std::map<CGKeyCode, CGEventFlags> modifierTable();

struct MouseTypes {
  CGEventType down;
  CGEventType up;
  CGEventType drag;
  CGMouseButton btn;
};

CGEventFlags currentFlags();
// Merges the held-modifier flags into the event's own and posts it; null posts nothing.
void post(CGEventRef event);
MouseTypes mouseTypes(int64_t button);
// The cursor location now, or pos when it cannot be read.
CGPoint currentLocation();
// pos becomes `point`, and a moved event goes there, or a dragged event of the lowest
// held button.
void move(CGPoint point);

// The type and platform button of motion: moved, or dragged by the lowest held index.
struct MotionType {
  CGEventType type;
  CGMouseButton btn;
};
MotionType motionType();

}  // namespace synth
