// The Windows desktop: posted events replayed through SendInput, the cursor and the
// monitors read from the system.
#pragma once

#include <memory>

#include "platform/desktop/real_desktop.h"

namespace platform::windows {

class WindowsDesktop final : public RealDesktop {
 public:
  WindowsDesktop();
  ~WindowsDesktop() override;
  WindowsDesktop(const WindowsDesktop &) = delete;
  WindowsDesktop &operator=(const WindowsDesktop &) = delete;

  bool creates(Creation kind) override;
  CGPoint cursorLocation() override;
  const std::vector<CGRect> &activeDisplays() override;
  bool accessibilityTrusted(bool prompt) override;

  struct Session;

 private:
  void moveTo(CGPoint location) override;
  void button(PointerButton button, CGPoint location, bool down) override;
  void key(CGKeyCode keyCode, bool down) override;
  void text(std::u16string_view units) override;
  void wheel(int32_t vertical, int32_t horizontal) override;
  void flush() override;
  void forgetReadings() override;

  std::unique_ptr<Session> session_;
};

}  // namespace platform::windows
