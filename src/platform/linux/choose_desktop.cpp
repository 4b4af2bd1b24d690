// The desktop choice of the Linux program: GNOME's compositor and then Wayland first,
// as X reaches only the X clients of a Wayland session.
#include "platform/linux/choose_desktop.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "diagnostics/notes.h"
#include "platform/desktop/desktop.h"

#ifdef INPUTSYNTH_WITH_GNOME
#include "platform/gnome/gnome_desktop.h"
#endif
#ifdef INPUTSYNTH_WITH_WAYLAND
#include "platform/wayland/wayland_desktop.h"
#endif
#ifdef INPUTSYNTH_WITH_X11
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x_clients.h"
#endif

namespace platform {

namespace {

#ifdef INPUTSYNTH_WITH_GNOME
std::unique_ptr<gnome::GnomeDesktop> gnomeDesktop;

// The GNOME compositor offers no wlroots protocols, but remote input on the session
// bus; a session it would not start still serves, untrusted.
bool chooseGnome() {
  if (!gnome::GnomeDesktop::offered()) return false;
  gnomeDesktop = std::make_unique<gnome::GnomeDesktop>();
  installDesktop(gnomeDesktop.get());
  return true;
}
#endif

#ifdef INPUTSYNTH_WITH_WAYLAND
std::unique_ptr<wayland::WaylandDesktop> waylandDesktop;

bool chooseWayland() {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  waylandDesktop = std::make_unique<wayland::WaylandDesktop>(nullptr);
  if (!waylandDesktop->usable()) {
    diagnostics::noteDesktop("Wayland compositor '" + std::string(name) +
                             "' cannot be reached or offers no virtual pointer and keyboard");
    waylandDesktop.reset();
    return false;
  }
#ifdef INPUTSYNTH_WITH_X11
  // The session's X clients read our keys through its Xwayland.
  const char *xDisplay = std::getenv("DISPLAY");
  if (xDisplay != nullptr && *xDisplay != '\0') {
    auto clients = std::make_shared<x11::XClients>(xDisplay);
    waylandDesktop->askXClients([clients](std::chrono::steady_clock::time_point limit) {
      return clients->focusCaughtUp(limit);
    });
  }
#endif
  installDesktop(waylandDesktop.get());
  return true;
}
#endif

#ifdef INPUTSYNTH_WITH_X11
std::unique_ptr<x11::X11Desktop> x11Desktop;

// Also without a display: the X11 desktop then takes events and drops them.
Desktop &chooseX11() {
  x11Desktop = std::make_unique<x11::X11Desktop>(nullptr);
  installDesktop(x11Desktop.get());
  return *x11Desktop;
}
#else
// Without X the desktop stays the null one, which takes events and drops them.
Desktop &chooseX11() {
  diagnostics::noteDesktop("this build has no X11 desktop: events go nowhere");
  return desktop();
}
#endif

}  // namespace

Desktop &chooseDesktop() {
#ifdef INPUTSYNTH_WITH_GNOME
  if (chooseGnome()) return *gnomeDesktop;
#endif
#ifdef INPUTSYNTH_WITH_WAYLAND
  if (chooseWayland()) return *waylandDesktop;
#endif
  return chooseX11();
}

}  // namespace platform
