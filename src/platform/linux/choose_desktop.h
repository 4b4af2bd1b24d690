// Which real desktop inputsynth drives on Linux, chosen once at start-up.
#pragma once

#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/host.h"

namespace platform {

// The desktop chosen, and how to tell a user about it.
struct Choice {
  Desktop &desktop;
  const char *name;  // the desktop's folder under src/platform/, e.g. "x11"
  // What it drives ("on X display :0"), said while it takes events.
  std::string drives;
  // Why it does not take events, said otherwise: what each desktop tried found.
  std::string refused;
};

// Opens the desktop to drive, and returns it: the first in the table of probes
// (choose_desktop.cpp) that the environment names, else one where events go nowhere
// and accessibility is false. Each desktop it opens is handed `host`.
Choice chooseDesktop(Host host);

}  // namespace platform
