// The base of every real desktop: a posted event routed by its kind to the few steps
// that each desktop takes its own way, and the system's wall clock.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/desktop/desktop.h"

namespace platform {

// The pointer buttons that the commands press: the platform's left, right and center.
enum class PointerButton : uint8_t { left, middle, right };

// A desktop derives from this and supplies the steps below; post() calls them in
// this order for one event: takesEvents(), then one of moveTo(), button(), key(),
// text() or wheel(), then flush(), and last forgetReadings(), whatever came before.
class RealDesktop : public Desktop {
 public:
  void post(const EventData &event) final;
  // The desktop merges the state of held keys into its events itself.
  CGEventFlags creationFlags() override { return 0; }
  double wallClock() override;

 protected:
  // Whether events reach the desktop now; while they do not, posted events are dropped
  // (the connection is gone, or the devices were refused).
  virtual bool takesEvents() { return true; }

  // The pointer goes to `location`: mouse moves and drags alike.
  virtual void moveTo(CGPoint location) = 0;
  // A press (`down`) or release of `button` at `location`: the pointer goes there with
  // it, unless it is there already (a redundant motion would reach clients as one).
  virtual void button(PointerButton button, CGPoint location, bool down) = 0;
  // A press or release of the Mac key `keyCode`: key-down, key-up and the
  // flags-changed events of modifier keys alike. A key that the desktop lacks posts
  // nothing (diagnostics::noteNoKey says so).
  virtual void key(CGKeyCode keyCode, bool down) = 0;
  // The text that a key press carries, typed as it is; the release carries the same
  // text and types nothing, so only presses come here.
  virtual void text(std::u16string_view units) = 0;
  // Pixel amounts of the platform's wheels, positive up and left; 0 for a wheel that
  // the event lacks. The desktop carries what is less than one of its own steps.
  virtual void wheel(int32_t vertical, int32_t horizontal) = 0;

  // Sends what the steps of one event queued, so that each command has reached the
  // desktop before the next is read.
  virtual void flush() {}
  // What the cursor and display readings found for this event no longer holds: the
  // real mouse may move before the next command.
  virtual void forgetReadings() {}

 private:
  void postMouse(const EventData &event);
};

}  // namespace platform
