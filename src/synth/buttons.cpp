// Button presses and releases at a point, with click counting by time and distance
// per button index.
#include "synth/buttons.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/notes.h"
#include "platform/clock.h"
#include "platform/quartz/owned.h"
#include "synth/state.h"

namespace synth {

void mouseDown(int64_t button, CGPoint point) {
  state.pos = point;
  double now = platform::wallClock();
  bool repeats = button == state.lastClickButton &&
                 now - state.lastClickTime < kDoubleClickInterval &&
                 std::hypot(state.pos.x - state.lastClickPos.x,
                            state.pos.y - state.lastClickPos.y) < kDoubleClickDistance;
  state.clickCount = repeats ? std::min(state.clickCount + 1, kClickCountCap) : 1;
  state.lastClickTime = now;
  state.lastClickPos = state.pos;
  state.lastClickButton = button;
  state.buttonsDown.insert(button);

  MouseTypes types = mouseTypes(button);
  platform::OwnedEvent event(
      CGEventCreateMouseEvent(state.source, types.down, state.pos, types.btn));
  if (!event) {
    diagnostics::noteNotCreated(state.notes, "a mouse-down event",
                                "nothing posted, the button counts as held");
    return;
  }
  CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, state.clickCount);
  post(event.get());
}

void mouseUp(int64_t button, CGPoint point) {
  state.pos = point;
  state.buttonsDown.erase(button);
  MouseTypes types = mouseTypes(button);
  platform::OwnedEvent event(CGEventCreateMouseEvent(state.source, types.up, state.pos, types.btn));
  if (!event) {
    diagnostics::noteNotCreated(state.notes, "a mouse-up event",
                                "nothing posted, the button counts as released");
    return;
  }
  CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, state.clickCount);
  post(event.get());
}

}  // namespace synth
