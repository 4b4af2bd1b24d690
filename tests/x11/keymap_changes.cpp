#include "keymap_changes.h"

#include <algorithm>
#include <map>

// X's headers last: their macros (None) must not reach the others.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace xtest {

KeymapChanges::KeymapChanges(Display *watcher) : watcher_(watcher) {
  int opcode = 0, event = -1, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(watcher_, &opcode, &event, &error, &major, &minor)) return;
  XkbSelectEvents(watcher_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
  xkbEvent_ = event;
}

size_t KeymapChanges::take() {
  XSync(watcher_, False);
  std::map<int, size_t> byDevice;
  while (XPending(watcher_) > 0) {
    XEvent event;
    XNextEvent(watcher_, &event);
    auto &xkb = reinterpret_cast<XkbEvent &>(event);
    if (xkbEvent_ >= 0 && event.type == xkbEvent_ && xkb.any.xkb_type == XkbMapNotify) {
      ++byDevice[xkb.any.device];
    }
  }
  size_t fewest = 0;
  for (const auto &[device, count] : byDevice) {
    fewest = fewest == 0 ? count : std::min(fewest, count);
  }
  return fewest;
}

}  // namespace xtest
