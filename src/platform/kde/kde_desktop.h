// The desktop of KWin, KDE Plasma's compositor: posted events replayed through its
// fake-input protocol, the displays read from its outputs, text typed by the keys of
// its layout.
#pragma once

#include <memory>

#include "platform/desktop/host.h"
#include "platform/desktop/real_desktop.h"

namespace platform::kde {

class KdeDesktop final : public RealDesktop {
 public:
  // Connects to the compositor by name; null is libwayland's default (WAYLAND_DISPLAY).
  // Where KWin does not offer its fake input to this program, the desktop is
  // untrusted and posted events go nowhere. Its notes and deliberate waits go to
  // `host`.
  KdeDesktop(const char *displayName, Host host);
  ~KdeDesktop() override;
  KdeDesktop(const KdeDesktop &) = delete;
  KdeDesktop &operator=(const KdeDesktop &) = delete;

  // Whether the compositor is KWin, offering its fake input to us or not.
  bool isKwin() const;
  // Whether the fake input is bound and authenticated: this desktop can serve.
  bool usable() const;
  // Releases what the fake input still holds and waits until KWin has taken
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

}  // namespace platform::kde
