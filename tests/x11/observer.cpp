// The observer client: a focused window with an input method for typed text, and
// raw device events on the root, read after a round trip so nothing is in flight.
#include "observer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <clocale>
#include <cstring>

namespace xtest {

Observer::Observer(const std::string &display) {
  // The input method hands out UTF-8 in a UTF-8 locale only.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  XSetLocaleModifiers("@im=none");
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) return;
  Display *d = display_;
  int screen = DefaultScreen(d);
  Window root = RootWindow(d, screen);

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | StructureNotifyMask;
  window_ =
      XCreateWindow(d, root, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                    static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(d, window_);
  XEvent event;
  XWindowEvent(d, window_, StructureNotifyMask, &event);
  while (event.type != MapNotify) XWindowEvent(d, window_, StructureNotifyMask, &event);
  XSetInputFocus(d, window_, RevertToPointerRoot, CurrentTime);

  int firstEvent = 0, firstError = 0;
  if (XQueryExtension(d, "XInputExtension", &xiOpcode_, &firstEvent, &firstError)) {
    int major = 2, minor = 2;  // from 2.1 on, raw events come during grabs too
    XIQueryVersion(d, &major, &minor);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(d, root, &mask, 1);
  }

  im_ = XOpenIM(d, nullptr, nullptr, nullptr);
  if (im_ != nullptr) {
    ic_ = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                    window_, XNFocusWindow, window_, nullptr);
  }
  XSync(d, False);
  std::vector<Seen> ignored;
  read(ignored);  // the set-up's own events
}

Observer::~Observer() {
  if (ic_ != nullptr) XDestroyIC(ic_);
  if (im_ != nullptr) XCloseIM(im_);
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<Seen> Observer::take() {
  std::vector<Seen> seen;
  XSync(display_, False);
  read(seen);
  return seen;
}

void Observer::read(std::vector<Seen> &into) {
  Display *d = display_;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (XFilterEvent(&event, None)) continue;
    switch (event.type) {
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      case ButtonPress:
      case ButtonRelease: {
        const XButtonEvent &b = event.xbutton;
        into.push_back(Seen{Seen::button, event.type == ButtonPress, b.button, b.state, b.x_root,
                            b.y_root, 0, b.time});
        break;
      }
      case MotionNotify: {
        const XMotionEvent &m = event.xmotion;
        into.push_back(Seen{Seen::motion, false, 0, m.state, m.x_root, m.y_root, 0, m.time});
        break;
      }
      case KeyPress:
      case KeyRelease: {
        XKeyEvent &k = event.xkey;
        Seen seen{Seen::key, event.type == KeyPress, k.keycode, k.state, k.x_root, k.y_root, 0,
                  k.time};
        if (event.type == KeyPress) {
          seen.keysym = XLookupKeysym(&k, 0);
          if (ic_ != nullptr) {
            char buffer[64];
            KeySym keysym = 0;
            Status status = 0;
            int length = Xutf8LookupString(ic_, &k, buffer, sizeof buffer, &keysym, &status);
            if (status == XLookupChars || status == XLookupBoth) text_.append(buffer, length);
          }
        }
        into.push_back(seen);
        break;
      }
      case GenericEvent: {
        if (event.xcookie.extension != xiOpcode_ || !XGetEventData(d, &event.xcookie)) break;
        const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
        auto detail = static_cast<unsigned>(raw->detail);
        auto time = static_cast<unsigned long>(raw->time);
        switch (event.xcookie.evtype) {
          case XI_RawMotion:
            into.push_back(Seen{Seen::rawMotion, false, 0, 0, 0, 0, 0, time});
            break;
          case XI_RawButtonPress:
          case XI_RawButtonRelease:
            into.push_back(Seen{Seen::rawButton, event.xcookie.evtype == XI_RawButtonPress, detail,
                                0, 0, 0, 0, time});
            break;
          case XI_RawKeyPress:
          case XI_RawKeyRelease:
            into.push_back(Seen{Seen::rawKey, event.xcookie.evtype == XI_RawKeyPress, detail, 0, 0,
                                0, 0, time});
            break;
          default:
            break;
        }
        XFreeEventData(d, &event.xcookie);
        break;
      }
      default:
        break;
    }
  }
}

PointerState Observer::pointer() {
  Window root = 0, child = 0;
  int x = 0, y = 0, windowX = 0, windowY = 0;
  unsigned mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &windowX, &windowY,
                &mask);
  return {x, y, mask};
}

void Observer::warp(int x, int y) {
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
  take();
}

std::vector<unsigned> Observer::keysDown() {
  char keys[32];
  XQueryKeymap(display_, keys);
  std::vector<unsigned> down;
  for (unsigned code = 0; code < 256; ++code) {
    if (keys[code / 8] & (1 << (code % 8))) down.push_back(code);
  }
  return down;
}

unsigned Observer::keycodeNamed(const char *name) {
  XkbDescPtr xkb = XkbGetMap(display_, 0, XkbUseCoreKbd);
  unsigned found = 0;
  if (xkb != nullptr && XkbGetNames(display_, XkbKeyNamesMask, xkb) == Success) {
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
      if (std::strncmp(xkb->names->keys[code].name, name, XkbKeyNameLength) == 0) {
        found = static_cast<unsigned>(code);
        break;
      }
    }
  }
  if (xkb != nullptr) XkbFreeKeyboard(xkb, 0, True);
  return found;
}

std::vector<unsigned long> Observer::keymap() {
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(display_, &minCode, &maxCode);
  KeySym *map =
      XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  std::vector<unsigned long> all(map, map + (maxCode - minCode + 1) * perCode);
  XFree(map);
  return all;
}

void Observer::setMonitors(const std::vector<std::vector<int>> &rectangles) {
  Display *d = display_;
  Window root = DefaultRootWindow(d);
  XRRScreenResources *resources = XRRGetScreenResources(d, root);
  for (size_t i = 0; i < rectangles.size(); ++i) {
    const auto &r = rectangles[i];
    XRRMonitorInfo *monitor = XRRAllocateMonitor(d, i == 0 ? 1 : 0);
    std::string name = "observer-" + std::to_string(i);
    monitor->name = XInternAtom(d, name.c_str(), False);
    monitor->x = r[0];
    monitor->y = r[1];
    monitor->width = r[2];
    monitor->height = r[3];
    monitor->mwidth = r[2];
    monitor->mheight = r[3];
    // A monitor on the output takes the place of the one the server made for it.
    if (i == 0) monitor->outputs[0] = resources->outputs[0];
    XRRSetMonitor(d, root, monitor);
    XRRFreeMonitors(monitor);
  }
  XRRFreeScreenResources(resources);
  XSync(d, False);
}

}  // namespace xtest
