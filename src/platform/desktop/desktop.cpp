// Which desktop lies beneath the Quartz subset, and the wall clock it keeps.
#include "platform/desktop/desktop.h"

#include "platform/clock.h"
#include "platform/sim/sim_desktop.h"

namespace platform {

namespace {
Desktop *installed = nullptr;
}  // namespace

Desktop &desktop() {
  if (installed == nullptr) installed = &sim::desktop();
  return *installed;
}

void installDesktop(Desktop *replacement) { installed = replacement; }

double wallClock() { return desktop().wallClock(); }

}  // namespace platform
