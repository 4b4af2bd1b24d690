// The window of key events and the wait for room after it. libwayland's server
// writes a client's events to its socket and drops the client when the kernel
// refuses them: so what counts is the share of each socket's send buffer in use,
// in both directions (a client that cannot write to a busy compositor is lost too).
#include "platform/wayland/flow.h"

#include <wayland-client.h>

#include <algorithm>
#include <thread>

#include "platform/stopping.h"

namespace platform::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// Key events between two looks at the clients: 32 characters of text. In the worst
// case each goes to the client in a write of its own, some 1 KB of the kernel's
// buffer, so a window on top of the room left is still well within 208 KB (Linux's
// default socket buffer).
constexpr unsigned kWindowEvents = 64;
// The share of a send buffer, in 1/1024, beyond which a connection has no room.
constexpr uint32_t kRoomLimit = 256;
// How long a full connection may go without being read before it is left out of the
// wait: a client hung so long is not one that the typing can wait for.
constexpr auto kStallLimit = std::chrono::seconds(5);
// How often a full connection is looked at again.
constexpr auto kLookAgain = std::chrono::milliseconds(1);
// Where nothing can be watched, a window at most this often: 100 characters of text a
// second. Measured so in the tests' clients: at 300 a second GTK3 was dropped after
// 2,360 characters of one long paragraph, at 100 after 6,080; foot and Qt5 took it
// whole at 300, xterm at 100, and 20,000 characters in lines went whole at 300.
constexpr auto kWindowPace = std::chrono::milliseconds(320);

const ClientFill *find(const std::vector<ClientFill> &fills, uint32_t client) {
  auto at = std::find_if(fills.begin(), fills.end(),
                         [client](const ClientFill &fill) { return fill.client == client; });
  return at == fills.end() ? nullptr : &*at;
}

// The connections that have no room and are waited for; a stalled one that was read
// since is waited for again.
std::vector<ClientFill> full(Flow &flow, const std::vector<ClientFill> &fills) {
  std::vector<ClientFill> waitedFor, stalled;
  for (const ClientFill &fill : fills) {
    if (fill.fill <= kRoomLimit) continue;
    const ClientFill *before = find(flow.stalled, fill.client);
    if (before != nullptr && fill.fill >= before->fill) {
      stalled.push_back(*before);
    } else {
      waitedFor.push_back(fill);
    }
  }
  flow.stalled = std::move(stalled);
  return waitedFor;
}

// Looks at the connections until each has room, one stalls, or a stop is requested.
void lookUntilRoom(Flow &flow) {
  std::vector<ClientFill> fills, before;
  auto read = Clock::now();
  while (!platform::stopping) {
    if (!readFills(flow.queues, fills)) {
      flow.watched = false;
      return;
    }
    std::vector<ClientFill> waitedFor = full(flow, fills);
    if (waitedFor.empty()) return;
    auto now = Clock::now();
    for (const ClientFill &fill : waitedFor) {
      const ClientFill *earlier = find(before, fill.client);
      if (earlier == nullptr || fill.fill < earlier->fill) read = now;
    }
    if (now - read > kStallLimit) {
      flow.stalled.insert(flow.stalled.end(), waitedFor.begin(), waitedFor.end());
      return;
    }
    before = std::move(waitedFor);
    std::this_thread::sleep_for(kLookAgain);
  }
}

void awaitRoom(Flow &flow) {
  // After a stop request only the releases go out, a few keys: at once.
  if (platform::stopping) return;
  // When the compositor answers, it has passed on everything before: the keys are
  // in the clients' sockets now, or in their compositor's hands.
  if (wl_display_roundtrip(flow.display) < 0) return;
  if (!flow.watched) {
    platform::waitUnlessStopping(flow.waits, flow.windowSent + kWindowPace);
    flow.windowSent = Clock::now();
    return;
  }
  // The clients' pace is ours to wait for, not a compositor that does not answer.
  platform::DeliberateWait deliberate(flow.waits);
  lookUntilRoom(flow);
}

}  // namespace

void startFlow(Flow &flow, wl_display *display, WaitPolicy *waits) {
  stopFlow(flow);
  flow.display = display;
  flow.waits = waits;
  flow.watched = watchClients(flow.queues, wl_display_get_fd(display));
}

void stopFlow(Flow &flow) {
  stopWatching(flow.queues);
  flow = Flow{};
}

void keysWritten(Flow &flow, unsigned events) {
  if (flow.display == nullptr) return;
  flow.unchecked += events;
  if (flow.unchecked < kWindowEvents) return;
  flow.unchecked = 0;
  awaitRoom(flow);
}

}  // namespace platform::wayland
