// The X clients of a Wayland session, under its Xwayland, seen through an X connection
// of our own: whether the one with the keyboard focus has handled every key that the
// compositor passed to it, as its answer to a ping shows.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/stopping.h"

namespace platform::x11 {

class XClients {
 public:
  // The X display by name (DISPLAY); opened when first asked. The waits for an answer
  // are told to `waits`.
  XClients(std::string displayName, WaitPolicy *waits);
  ~XClients();
  XClients(const XClients &) = delete;
  XClients &operator=(const XClients &) = delete;

  // True once the X client with the keyboard focus has answered a ping sent now;
  // false when no X client has the focus, it does not answer pings, none came by
  // `limit`, or the display cannot be reached.
  bool focusCaughtUp(std::chrono::steady_clock::time_point limit);

  struct Connection;

 private:
  std::string displayName_;
  WaitPolicy *waits_;
  std::unique_ptr<Connection> connection_;
  bool tried_ = false;
};

}  // namespace platform::x11
