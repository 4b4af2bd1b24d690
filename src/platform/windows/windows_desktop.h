// The Windows desktop: posted events replayed through SendInput, the cursor and the
// monitors read from the system.
#pragma once

#include <memory>

#include "platform/desktop/desktop.h"

namespace platform::windows {

class WindowsDesktop final : public Desktop {
 public:
  WindowsDesktop();
  ~WindowsDesktop() override;
  WindowsDesktop(const WindowsDesktop &) = delete;
  WindowsDesktop &operator=(const WindowsDesktop &) = delete;

  bool creates(Creation kind) override;
  CGEventFlags creationFlags() override;
  CGPoint cursorLocation() override;
  void post(const EventData &event) override;
  const std::vector<CGRect> &activeDisplays() override;
  bool accessibilityTrusted(bool prompt) override;
  double wallClock() override;

  struct Session;

 private:
  std::unique_ptr<Session> session_;
};

}  // namespace platform::windows
