// The ping of the window manager protocols: the client sends the ping back to the root
// window, where every client that selects SubstructureNotify there sees it.
#include "platform/x11/ping.h"

#include <poll.h>

#include <algorithm>

#include "platform/stopping.h"
#include "platform/x11/refusals.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait for an answer looks for a stop request.
constexpr auto kStopSlice = std::chrono::milliseconds(5);

// GTK sends its answer to the clients that select SubstructureNotify on the root
// window, Qt to those that select StructureNotify there.
constexpr long kAnswerMasks = SubstructureNotifyMask | StructureNotifyMask;

// Whether the window's client takes part in the ping protocol.
bool answersPings(Display *display, Window window, Atom ping) {
  Atom *protocols = nullptr;
  int count = 0;
  bool answers = false;
  if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
    for (int i = 0; i < count; ++i) answers = answers || protocols[i] == ping;
    XFree(protocols);
  }
  return answers;
}

// The window or the nearest of its ancestors whose client answers pings.
Window pingable(Display *display, Window window, Atom ping) {
  Window root = DefaultRootWindow(display);
  while (window != 0 && window != root) {
    if (answersPings(display, window, ping)) return window;
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    window = parent;
  }
  return 0;
}

struct Pong {
  Atom protocols, ping;
  Window window;
  long serial;
};

Bool isPong(Display *, XEvent *event, XPointer wanted) {
  const Pong &pong = *reinterpret_cast<const Pong *>(wanted);
  const XClientMessageEvent &message = event->xclient;
  return event->type == ClientMessage && message.message_type == pong.protocols &&
         message.format == 32 && static_cast<Atom>(message.data.l[0]) == pong.ping &&
         message.data.l[1] == pong.serial && static_cast<Window>(message.data.l[2]) == pong.window;
}

// Waits for the answer until `limit`, or less once a stop is requested.
bool awaitAnswer(WaitPolicy *waits, Display *display, Pong &pong, Clock::time_point limit) {
  while (!stopping) {
    XEvent answer;
    if (XCheckIfEvent(display, &answer, isPong, reinterpret_cast<XPointer>(&pong))) return true;
    auto now = Clock::now();
    if (now >= limit) return false;
    auto until = std::min(limit, now + kStopSlice);
    int wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    int readable = 0;
    {
      DeliberateWait deliberate(waits);
      readable = poll(&ready, 1, wait);
    }
    if (readable > 0) XEventsQueued(display, QueuedAfterReading);
  }
  return false;
}

}  // namespace

unsigned long focusWindow(Display *display) {
  Window root = DefaultRootWindow(display), focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == PointerRoot || focus == root) {
    Window rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    focus = child;
  }
  return focus;
}

bool pingFocus(Pinger &pinger, Display *display, unsigned long focus, Clock::time_point limit) {
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  // The focus may go away at any time: the questions about it and the ping sent to it
  // are then refused.
  RefusalExpected gone(display);
  Window window = pingable(display, focus, ping);
  if (window == 0) return false;
  Window root = DefaultRootWindow(display);
  if (!pinger.rootMask) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    pinger.rootMask = attributes.your_event_mask;
  }
  // Answers go to the root window, and are asked for only while one is awaited: the
  // map and configure notices that come along would pile up in Xlib's queue between
  // texts otherwise (the reading of keymap notifications passes over them).
  XSelectInput(display, root, *pinger.rootMask | kAnswerMasks);
  // The client's serial is its own to choose; ours tells our answers from those to a
  // window manager's pings.
  Pong pong{protocols, ping, window, ++pinger.pings};
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = pong.serial;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  bool answered = awaitAnswer(pinger.waits, display, pong, limit);
  XSelectInput(display, root, *pinger.rootMask);
  return answered;
}

}  // namespace platform::x11
