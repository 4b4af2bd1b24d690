// The desktop choice of the Linux program: one table of probes, tried in order. The
// compositors come before X, which reaches only the X clients of a Wayland session.
#include "platform/linux/choose_desktop.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/notes.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/host.h"

#ifdef INPUTSYNTH_WITH_GNOME
#include "platform/gnome/gnome_desktop.h"
#endif
#ifdef INPUTSYNTH_WITH_KDE
#include "platform/kde/kde_desktop.h"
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

// What a probe found: the desktop it opened, or nothing when the environment names
// another (with what it tried in `refused`, when it tried something).
struct Found {
  std::unique_ptr<Desktop> desktop;
  std::string drives;
  std::string refused;
};

std::string environment(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

#ifdef INPUTSYNTH_WITH_GNOME
// The GNOME compositor offers no wlroots protocols, but remote input on the session
// bus; a session it would not start still serves, untrusted.
Found probeGnome(Host host) {
  if (!gnome::GnomeDesktop::offered(host.notes)) return {};
  return {std::make_unique<gnome::GnomeDesktop>(host),
          "on GNOME's compositor, through its remote-desktop session",
          "GNOME's compositor is on the session bus but started no remote-desktop session "
          "(inputsynth --log says why)"};
}
#endif

#ifdef INPUTSYNTH_WITH_KDE
// KWin hides its fake input from programs it was not told of: a KWin that hides it
// still serves, untrusted, and --log says what grants it.
Found probeKde(Host host) {
  std::string name = environment("WAYLAND_DISPLAY");
  if (name.empty()) return {};
  auto desktop = std::make_unique<kde::KdeDesktop>(nullptr, host);
  if (!desktop->isKwin()) return {};
  return {std::move(desktop), "on KWin compositor " + name + ", through its fake input",
          "KWin compositor '" + name + "' offers its fake input only to the programs that " +
              "a desktop file names (inputsynth --log says which file)"};
}
#endif

#ifdef INPUTSYNTH_WITH_WAYLAND
Found probeWayland(Host host) {
  std::string name = environment("WAYLAND_DISPLAY");
  if (name.empty()) return {};
  auto desktop = std::make_unique<wayland::WaylandDesktop>(nullptr, host);
  if (!desktop->usable()) {
    std::string why = "Wayland compositor '" + name +
                      "' cannot be reached or offers no virtual pointer and keyboard";
    diagnostics::noteDesktop(host.notes, why);
    return {nullptr, "", why};
  }
#ifdef INPUTSYNTH_WITH_X11
  // The session's X clients read our keys through its Xwayland.
  std::string xDisplay = environment("DISPLAY");
  if (!xDisplay.empty()) {
    auto clients = std::make_shared<x11::XClients>(xDisplay, host.waits);
    desktop->askXClients([clients](std::chrono::steady_clock::time_point limit) {
      return clients->focusCaughtUp(limit);
    });
  }
#endif
  return {std::move(desktop), "on Wayland compositor " + name,
          "Wayland compositor '" + name + "' went away"};
}
#endif

#ifdef INPUTSYNTH_WITH_X11
// Also without a display: the X11 desktop then takes events and drops them.
Found probeX11(Host host) {
  std::string name = environment("DISPLAY");
  std::string refused;
  if (!name.empty()) {
    refused = "X display '" + name + "' cannot be reached or has no XTest";
  } else if (environment("WAYLAND_DISPLAY").empty()) {
    refused = "neither WAYLAND_DISPLAY nor DISPLAY is set";
  } else {
    refused = "DISPLAY is not set";
  }
  return {std::make_unique<x11::X11Desktop>(nullptr, host), "on X display " + name, refused};
}
#endif

struct Probe {
  const char *name;
  Found (*probe)(Host host);
};

// The order of the choice: the first desktop that the environment names is driven.
constexpr Probe kProbes[] = {
#ifdef INPUTSYNTH_WITH_GNOME
    {"gnome", probeGnome},
#endif
#ifdef INPUTSYNTH_WITH_KDE
    {"kde", probeKde},
#endif
#ifdef INPUTSYNTH_WITH_WAYLAND
    {"wayland", probeWayland},
#endif
#ifdef INPUTSYNTH_WITH_X11
    {"x11", probeX11},
#endif
};

std::unique_ptr<Desktop> chosen;

}  // namespace

Choice chooseDesktop(Host host) {
  std::vector<std::string> tried;
  for (const Probe &probe : kProbes) {
    Found found = probe.probe(host);
    if (found.desktop == nullptr) {
      if (!found.refused.empty()) tried.push_back(found.refused);
      continue;
    }
    // What was tried first, then why this desktop takes no events.
    tried.push_back(found.refused);
    std::string refused;
    for (const std::string &why : tried) refused += (refused.empty() ? "" : "; ") + why;
    chosen = std::move(found.desktop);
    return {*chosen, probe.name, found.drives, refused};
  }
  std::string refused = "this build drives no desktop here: events go nowhere";
  for (const std::string &why : tried) refused += "; " + why;
  diagnostics::noteDesktop(host.notes, refused);
  return {desktop(), "none", "", refused};
}

}  // namespace platform
