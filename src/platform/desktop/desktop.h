// The desktop beneath our own Quartz subset (off macOS): what differs between the
// desktops, behind one small interface.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/quartz/event.h"
#include "platform/quartz/quartz.h"

namespace platform {

// The kinds of creation that a desktop may refuse.
enum class Creation : uint8_t { source, cursor, mouse, keyDown, keyUp, scroll };

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Whether a creation of this kind succeeds (false: the platform call returns null).
  virtual bool creates(Creation kind) = 0;
  // The flags that the platform gives every event it creates from a source.
  virtual CGEventFlags creationFlags() = 0;
  // The cursor location that a fresh event carries.
  virtual CGPoint cursorLocation() = 0;
  virtual void post(const EventData &event) = 0;
  // The active displays' rectangles, valid until the next call.
  virtual const std::vector<CGRect> &activeDisplays() = 0;
  virtual bool accessibilityTrusted(bool prompt) = 0;
  virtual double wallClock() = 0;
  // The last call before the process goes, after everything held was released: the
  // desktop gives back what it borrowed. Nothing to do unless a desktop says so.
  virtual void finish() {}
};

// The system's wall clock, which every desktop but the simulated one keeps.
double systemWallClock();

// The desktop in use: the one installed last, else the null desktop (null_desktop.h),
// which posts nothing and answers false. One for the process, as on the Mac, where the
// Quartz calls that reach it take no desktop either: each program's main installs the
// one it opened before start-up, and the tests their simulated one.
Desktop &desktop();
// Null: back to the null desktop.
void installDesktop(Desktop *replacement);

}  // namespace platform
