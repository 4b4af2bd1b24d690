// The desktop of an X server: posted events replayed through XTest, the cursor and
// the displays read from the server.
#pragma once

#include <memory>

#include "platform/desktop/host.h"
#include "platform/desktop/real_desktop.h"

namespace platform::x11 {

class X11Desktop final : public RealDesktop {
 public:
  // Opens the display by name; null is Xlib's default (DISPLAY). Without a display
  // that has XTest the desktop is untrusted and posted events go nowhere. Its notes
  // and deliberate waits go to `host`.
  X11Desktop(const char *displayName, Host host);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop &) = delete;
  X11Desktop &operator=(const X11Desktop &) = delete;

  // Gives back the keycodes that text borrowed, once the clients that read the
  // keyboard have caught up with their presses; the last call before the process goes.
  void finish() override;

  bool creates(Creation kind) override;
  CGPoint cursorLocation() override;
  const std::vector<CGRect> &activeDisplays() override;
  bool accessibilityTrusted(bool prompt) override;

  struct Server;

 private:
  bool takesEvents() override;
  void moveTo(CGPoint location) override;
  void button(PointerButton button, CGPoint location, bool down) override;
  void key(CGKeyCode keyCode, bool down) override;
  void text(std::u16string_view units) override;
  void wheel(int32_t vertical, int32_t horizontal) override;
  void flush() override;
  void forgetReadings() override;

  std::unique_ptr<Server> server_;
};

}  // namespace platform::x11
