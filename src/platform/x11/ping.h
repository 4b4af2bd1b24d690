// The client with the keyboard focus, and whether it has handled every event sent to
// it so far: a ping of the window manager protocols (_NET_WM_PING) goes through its
// event queue behind those events, and its answer comes once it has handled them. A
// client that reads its events ahead of handling them (Xlib's input methods, Tk) has
// looked its key presses up only then.
#pragma once

#include <chrono>
#include <optional>

#include "platform/stopping.h"

struct _XDisplay;

namespace platform::x11 {

// The window that has the keyboard focus; where the keyboard follows the pointer, the
// top-level window under it. 0: none.
unsigned long focusWindow(_XDisplay *display);

struct Pinger {
  WaitPolicy *waits = nullptr;   // told of the wait for the answer
  long pings = 0;                // the serial of our last ping
  std::optional<long> rootMask;  // what this connection selects on the root window
};

// Pings the top-level window of `focus` if its client answers pings, and waits for the
// answer until `limit`, or less once a stop is requested. True once it answered.
bool pingFocus(Pinger &pinger, _XDisplay *display, unsigned long focus,
               std::chrono::steady_clock::time_point limit);

}  // namespace platform::x11
