// The desktop of a Wayland compositor of the wlroots family: posted events replayed
// through a virtual pointer and a virtual keyboard, the displays read from its outputs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/desktop/host.h"
#include "platform/desktop/real_desktop.h"

namespace platform::wayland {

class WaylandDesktop final : public RealDesktop {
 public:
  // Connects to the compositor by name; null is libwayland's default
  // (WAYLAND_DISPLAY). Without a compositor that offers both virtual devices the
  // desktop is untrusted and posted events go nowhere. Its notes and deliberate waits
  // go to `host`.
  WaylandDesktop(const char *displayName, Host host);
  ~WaylandDesktop() override;
  WaylandDesktop(const WaylandDesktop &) = delete;
  WaylandDesktop &operator=(const WaylandDesktop &) = delete;

  // Whether the compositor took both virtual devices: this desktop can serve.
  bool usable() const;
  // How to ask whether the X client with the keyboard focus under Xwayland has
  // handled every key passed to it, until the time given; without it, a code lent
  // anew waits a measured pause for X clients.
  void askXClients(std::function<bool(std::chrono::steady_clock::time_point)> caughtUp);
  // Releases what the devices still hold and waits until the compositor has taken
  // everything: the last call before the process goes.
  void finish() override;

  bool creates(Creation kind) override;
  CGPoint cursorLocation() override;
  const std::vector<CGRect> &activeDisplays() override;
  bool accessibilityTrusted(bool prompt) override;

  struct Compositor;

 private:
  bool takesEvents() override;
  void moveTo(CGPoint location) override;
  void button(PointerButton button, CGPoint location, bool down) override;
  void key(CGKeyCode keyCode, bool down) override;
  void text(std::u16string_view units) override;
  void wheel(int32_t vertical, int32_t horizontal) override;
  void flush() override;
  void forgetReadings() override;

  std::unique_ptr<Compositor> compositor_;
};

}  // namespace platform::wayland
