// "md" and "mu": button presses and releases at pos, with click counting by time
// and distance per button index.
#include "synth/buttons.h"

#include <algorithm>
#include <cmath>

#include "channel/diagnostics.h"
#include "platform/clock.h"
#include "platform/quartz/owned.h"
#include "synth/state.h"

namespace synth {

void mouseDown(int64_t button) {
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
    channel::noteNotCreated("a mouse-down event", "nothing posted, the button counts as held");
    return;
  }
  CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, state.clickCount);
  post(event.get());
}

void mouseUp(int64_t button) {
  state.buttonsDown.erase(button);
  MouseTypes types = mouseTypes(button);
  platform::OwnedEvent event(CGEventCreateMouseEvent(state.source, types.up, state.pos, types.btn));
  if (!event) {
    channel::noteNotCreated("a mouse-up event", "nothing posted, the button counts as released");
    return;
  }
  CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, state.clickCount);
  post(event.get());
}

namespace {

// pos for a press or release: from "x" and "y" when the command has an "x" at all,
// else the cursor's present location.
int64_t readButtonCommand(const channel::Command &command) {
  if (channel::hasMember(command, "x")) {
    readPoint(command);
  } else {
    static constexpr channel::Fallback kNoX{"x", "", "at the cursor location"};
    channel::noteUnusable(command, kNoX);
    state.pos = currentLocation();
  }
  return channel::readIntegerOr(command, "b", 0);
}

}  // namespace

void handleMouseDown(const channel::Command &command) { mouseDown(readButtonCommand(command)); }

void handleMouseUp(const channel::Command &command) { mouseUp(readButtonCommand(command)); }

}  // namespace synth
