// Whether the compositor's X window manager has taken over its Xwayland display: an X
// window mapped before that is not managed (no focus, no full screen).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "../x11/window_manager.h"

namespace gnometest {

inline bool xWindowManagerUp(const std::string &display) {
  Display *d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  bool up = xtest::windowManagerUp(d);
  XCloseDisplay(d);
  return up;
}

// Waits for the window manager until `limit` from now.
inline bool xWindowManagerComes(const std::string &display,
                                std::chrono::steady_clock::duration limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!xWindowManagerUp(display) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return xWindowManagerUp(display);
}

}  // namespace gnometest
