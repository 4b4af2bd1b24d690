// The desktop of an X server: posted events replayed through XTest, the cursor and
// the displays read from the server.
#pragma once

#include <memory>

#include "platform/desktop/desktop.h"

namespace platform::x11 {

class X11Desktop final : public Desktop {
 public:
  // Opens the display by name; null is Xlib's default (DISPLAY). Without a display
  // that has XTest the desktop is untrusted and posted events go nowhere.
  explicit X11Desktop(const char *displayName);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop &) = delete;
  X11Desktop &operator=(const X11Desktop &) = delete;

  // Gives back the keycodes that text borrowed, once the clients that read the
  // keyboard have caught up with their presses; the last call before the process goes.
  void finish() override;

  bool creates(Creation kind) override;
  CGEventFlags creationFlags() override;
  CGPoint cursorLocation() override;
  void post(const EventData &event) override;
  const std::vector<CGRect> &activeDisplays() override;
  bool accessibilityTrusted(bool prompt) override;
  double wallClock() override;

  struct Server;

 private:
  std::unique_ptr<Server> server_;
};

}  // namespace platform::x11
