// Which desktop lies beneath the Quartz subset, and the wall clock it keeps.
#include "platform/desktop/desktop.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/desktop/null_desktop.h"

namespace platform {

namespace {
// Constant-initialized, so a desktop is there before any other static is made.
constinit NullDesktop none;
Desktop *installed = nullptr;
}  // namespace

Desktop &desktop() {
  if (installed == nullptr) return none;
  return *installed;
}

void installDesktop(Desktop *replacement) { installed = replacement; }

double wallClock() { return desktop().wallClock(); }

double systemWallClock() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

}  // namespace platform
