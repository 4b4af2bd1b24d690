// The keyboard layout that the user's GNOME session has active: gnome-shell keeps its
// input sources in the settings (org.gnome.desktop.input-sources), the one switched to
// last first in "mru-sources", and gives the compositor that layout's group.
#pragma once

#include <string>
#include <vector>

namespace platform::gnome {

struct InputSource {
  std::string layout;                // an XKB layout, e.g. "de"
  std::string variant;               // e.g. "nodeadkeys"; empty for the layout's own
  std::vector<std::string> options;  // the session's XKB options, e.g. "lv3:ralt_switch"
};

// The active XKB source as the user's settings database (dconf's, in the user's
// configuration folder) says it; false where it says none (no sources set, or the
// active one is an input-method engine's, whose layout the settings do not name).
bool activeInputSource(InputSource &source);

// The same from a database's bytes, for the tests.
bool activeInputSourceIn(const std::string &database, InputSource &source);

}  // namespace platform::gnome
