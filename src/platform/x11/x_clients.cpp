// A connection to Xwayland that only pings: no input goes through it.
#include "platform/x11/x_clients.h"

#include "platform/x11/ping.h"
#include "platform/x11/refusals.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/Xlib.h>

namespace platform::x11 {

struct XClients::Connection {
  Display *display = nullptr;
  bool lost = false;  // the connection broke: Xlib must not be called on it again
  Pinger pinger;
};

namespace {

// Instead of Xlib's exit: the keys go on at the measured pause.
void connectionLost(Display *, void *connection) {
  static_cast<XClients::Connection *>(connection)->lost = true;
}

}  // namespace

XClients::XClients(std::string displayName, WaitPolicy *waits)
    : displayName_(std::move(displayName)), waits_(waits) {}

XClients::~XClients() {
  if (connection_ && !connection_->lost) XCloseDisplay(connection_->display);
}

bool XClients::focusCaughtUp(std::chrono::steady_clock::time_point limit) {
  if (!tried_) {
    tried_ = true;
    Display *display = XOpenDisplay(displayName_.c_str());
    if (display == nullptr) return false;
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    connection_->pinger.waits = waits_;
    // Not watched: a window gone between the question and the ping is refused, and
    // that is no fault.
    handleErrorsQuietly();
    XSetIOErrorExitHandler(display, connectionLost, connection_.get());
  }
  if (!connection_ || connection_->lost) return false;
  Display *display = connection_->display;
  unsigned long focus = focusWindow(display);
  if (connection_->lost || focus == 0) return false;
  bool answered = pingFocus(connection_->pinger, display, focus, limit);
  // Nothing else is read on this connection: what came with the answer goes.
  if (!connection_->lost) XSync(display, True);
  return answered && !connection_->lost;
}

}  // namespace platform::x11
