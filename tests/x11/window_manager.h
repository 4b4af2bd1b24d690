// Whether a window manager has taken over an X display: it marks the root window
// (_NET_SUPPORTING_WM_CHECK) once it manages windows. A window mapped before that is
// adopted as one that was there before it, and gets no focus.
#pragma once

#include <X11/Xlib.h>

namespace xtest {

inline bool windowManagerUp(Display *d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *value = nullptr;
  bool up = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &value) == Success &&
            count > 0;
  if (value != nullptr) XFree(value);
  return up;
}

}  // namespace xtest
