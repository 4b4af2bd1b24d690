// Whether a window manager has taken over an X display: it marks the root window
// (_NET_SUPPORTING_WM_CHECK) once it manages windows. A window mapped before that is
// adopted as one that was there before it, and gets no focus.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xtest {

// The window that `window`'s _NET_SUPPORTING_WM_CHECK names; 0 where it has none or
// `window` is gone.
inline Window supportingCheck(Display *d, Window window) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return 0;
  XSync(d, False);
  XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *value = nullptr;
  Window named = 0;
  if (XGetWindowProperty(d, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &value) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    named = static_cast<Window>(*reinterpret_cast<unsigned long *>(value));
  }
  if (value != nullptr) XFree(value);
  XSync(d, False);
  XSetErrorHandler(before);
  return named;
}

// The mark counts only where the window it names is there and names itself: a window
// manager that has ended leaves its mark on the root behind, and the next one to start
// is not up yet while the root still shows it.
inline bool windowManagerUp(Display *d) {
  Window named = supportingCheck(d, DefaultRootWindow(d));
  return named != 0 && supportingCheck(d, named) == named;
}

}  // namespace xtest
