// Keys go out no faster than the compositor's clients read them: after a window of
// key events, the next waits until the compositor has passed them on and every other
// client's connection has room again. Where the connections cannot be watched, a
// measured pace stands in.
#pragma once

#include <chrono>
#include <vector>

#include "platform/stopping.h"
#include "platform/wayland/client_queues.h"

struct wl_display;

namespace platform::wayland {

struct Flow {
  wl_display *display = nullptr;
  WaitPolicy *waits = nullptr;  // told of each wait for the clients
  ClientQueues queues;
  bool watched = false;
  unsigned unchecked = 0;  // key events written since the last wait
  // Clients that stayed full without reading for a while: not waited for again
  // unless they read, so one hung client does not stop the typing for good.
  std::vector<ClientFill> stalled;
  // When the last window went, for the pace where nothing is watched.
  std::chrono::steady_clock::time_point windowSent;
};

// Its waits for the clients are told to `waits`.
void startFlow(Flow &flow, wl_display *display, WaitPolicy *waits);
void stopFlow(Flow &flow);

// Counts key events just queued on the display; once a window's worth is out, waits
// until there is room for the next.
void keysWritten(Flow &flow, unsigned events);

}  // namespace platform::wayland
