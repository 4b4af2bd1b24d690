// Keymap changes as a client of the server sees them: XKB map notifications (an XKB
// client gets no core MappingNotify).
#pragma once

#include <cstddef>

struct _XDisplay;

namespace xtest {

class KeymapChanges {
 public:
  // Asks the server to tell `watcher` of keymap changes from now on.
  explicit KeymapChanges(_XDisplay *watcher);

  // The changes that the server announced since the last call. It tells of one change
  // for each keyboard device, the core keyboard twice: the fewest that any device got
  // is the number of changes.
  size_t take();

 private:
  _XDisplay *watcher_;
  int xkbEvent_ = -1;  // -1: the server has no XKB
};

}  // namespace xtest
