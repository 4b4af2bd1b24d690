// The desktop of a process that reached none: it creates events and posts them
// nowhere, and every question gets the answer of an empty, untrusted desktop.
#pragma once

#include <vector>

#include "platform/desktop/desktop.h"

namespace platform {

class NullDesktop final : public Desktop {
 public:
  // Events are made as usual, so the commands run their whole course; only the
  // cursor cannot be read.
  bool creates(Creation kind) override { return kind != Creation::cursor; }
  CGEventFlags creationFlags() override { return 0; }
  CGPoint cursorLocation() override { return CGPoint{0, 0}; }
  void post(const EventData &) override {}
  const std::vector<CGRect> &activeDisplays() override { return none_; }
  bool accessibilityTrusted(bool) override { return false; }
  // Click counting still needs a clock.
  double wallClock() override { return systemWallClock(); }

 private:
  std::vector<CGRect> none_;
};

}  // namespace platform
