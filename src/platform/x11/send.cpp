// Xlib's own way of writing its buffer, which XFlush follows with a read; its header
// stays here, as its macros (min, max, Data) must not reach other code.
#include "platform/x11/send.h"

#include <X11/Xlibint.h>

namespace platform::x11 {

void sendBuffered(Display *display) {
  LockDisplay(display);
  _XSend(display, nullptr, 0);
  UnlockDisplay(display);
}

}  // namespace platform::x11
