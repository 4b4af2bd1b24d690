// Which layout of KWin's keymap is in use: KWin tells a client without the keyboard
// focus of a new keymap, but not of a switch between the layouts of one, which it
// tells on the session bus instead (org.kde.keyboard).
#pragma once

#include <cstdint>

struct sd_bus;

namespace platform::kde {

class LayoutIndex {
 public:
  // Connects to the session bus, where there is one.
  LayoutIndex();
  ~LayoutIndex();
  LayoutIndex(const LayoutIndex &) = delete;
  LayoutIndex &operator=(const LayoutIndex &) = delete;

  // The index of the layout in use now, asked each time; 0, the first, where KWin
  // does not answer on the bus (none, or a KWin without it), and from then on.
  uint32_t current();

 private:
  sd_bus *bus_ = nullptr;
};

}  // namespace platform::kde
