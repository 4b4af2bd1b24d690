// Keymap readers seen through RECORD: the server hands our second connection a copy
// of every request that changes or fetches the keymap, in the order it carries them
// out, so that a fetch seen after a change was answered with that change or a later
// one.
#include "platform/x11/keymap_readers.h"

#include <poll.h>

#include <algorithm>
#include <unordered_map>

#include "platform/stopping.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XKB.h>
#include <X11/extensions/record.h>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long the observation may take to show a change that the server has taken.
constexpr auto kShowLimit = std::chrono::seconds(1);
// How often a wait for the readers has the server send what it recorded, and looks
// for a stop request.
constexpr auto kStopSlice = std::chrono::milliseconds(5);

// A client fetches the keymap when it looks up a key press after it has read of a
// change, and may do so again for later presses (xterm fetched up to 15 times while
// reading 16 presses after one change). A client that reads its events ahead of
// handling them (Tk; GTK, which is pinged instead where it has the focus) has read of
// the next change while it still handles earlier presses, and looks those up with the
// keymap it fetches then: it has caught up once its fetches have stopped for this
// long. GTK3 typing 1,100 mixed characters, the next change at once, was wrong with
// 10 ms and exact with 30 ms.
constexpr auto kQuiet = std::chrono::milliseconds(30);

struct Reader {
  uint64_t fetched = 0;  // the number of the last change seen before its last fetch
  Clock::time_point lastFetch;
  bool givenUp = false;  // not waited for until it fetches again
};

}  // namespace

struct KeymapReaders::State {
  Display *data = nullptr;  // the connection that receives what RECORD intercepts
  Display *main = nullptr;  // ours that types
  XRecordContext context = 0;
  XID ownBase = 0;
  XID baseMask = 0;
  int xkbOpcode = -1;
  uint64_t changes = 0;  // changes of the keymap by anyone, as the server took them
  uint64_t ownSeen = 0;  // ours among them
  uint64_t ownMade = 0;  // ours that the server has been sent
  uint64_t lastOwn = 0;  // the number of our latest change seen
  bool started = false;  // the server records
  bool lost = false;     // the connection broke: Xlib must not be called on it again
  // Told of each wait for what the server recorded.
  WaitPolicy *waits = nullptr;
  std::unordered_map<XID, Reader> readers;

  void take(XRecordInterceptData *seen) {
    if (seen->category == XRecordStartOfData) started = true;
    if (seen->category == XRecordClientDied) readers.erase(seen->id_base);
    if (seen->category != XRecordFromClient || seen->data_len == 0) return;
    uint8_t major = seen->data[0], minor = seen->data[1];
    bool xkb = xkbOpcode >= 0 && major == xkbOpcode;
    bool change = major == X_ChangeKeyboardMapping || (xkb && minor == X_kbSetMap);
    bool fetch = major == X_GetKeyboardMapping || (xkb && minor == X_kbGetMap);
    bool own = seen->id_base == ownBase;
    if (change) {
      ++changes;
      if (own) ++ownSeen, lastOwn = changes;
    } else if (fetch && !own) {
      Reader &reader = readers[seen->id_base];
      reader.fetched = changes;
      reader.lastFetch = Clock::now();
      reader.givenUp = false;
    }
  }

  // Takes in what the server has sent, waiting for it until `until` at most, and no
  // longer than a slice.
  void pump(Clock::time_point until) {
    if (lost) return;
    // The server sends what it recorded only as it writes to clients, and the one round
    // trip after a change was seen not to be enough: on a server with no other traffic
    // a change of ours showed only once something else was written, a second later.
    XSync(main, False);
    until = std::min(until, Clock::now() + kStopSlice);
    auto now = Clock::now();
    int wait =
        until > now
            ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count())
            : 0;
    if (XPending(data) == 0) {
      // The wait alone is ours: the round trips count against the finish's time limit.
      pollfd ready{ConnectionNumber(data), POLLIN, 0};
      int readable = 0;
      {
        DeliberateWait deliberate(waits);
        readable = poll(&ready, 1, wait);
      }
      if (readable <= 0) return;
    }
    XRecordProcessReplies(data);
  }

  // Whether every reader has caught up; else when one may have, at the earliest.
  bool allCaughtUp(uint64_t change, Clock::time_point &quietAt) const {
    bool all = true;
    quietAt = Clock::time_point{};
    for (const auto &[base, reader] : readers) {
      if (reader.givenUp) continue;
      if (reader.fetched < change) {
        all = false;
      } else if (Clock::now() < reader.lastFetch + kQuiet) {
        all = false;
        quietAt = std::max(quietAt, reader.lastFetch + kQuiet);
      }
    }
    return all;
  }
};

namespace {

// Instead of Xlib's exit: without the observation, text goes on at the time pace.
void connectionLost(Display *, void *state) {
  static_cast<KeymapReaders::State *>(state)->lost = true;
}

void intercepted(XPointer closure, XRecordInterceptData *data) {
  reinterpret_cast<KeymapReaders::State *>(closure)->take(data);
  XRecordFreeData(data);
}

}  // namespace

KeymapReaders::KeymapReaders() = default;

KeymapReaders::~KeymapReaders() {
  if (state_ && state_->data != nullptr && !state_->lost) XCloseDisplay(state_->data);
}

bool KeymapReaders::watch(const char *displayName, Display *main, WaitPolicy *waits) {
  int major = 0, minor = 0, opcode = 0, event = 0, error = 0;
  // Asked first: Xlib's RECORD calls write to standard error on a server without it.
  if (!XQueryExtension(main, "RECORD", &opcode, &event, &error)) return false;
  if (!XRecordQueryVersion(main, &major, &minor)) return false;
  auto state = std::make_unique<State>();
  int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  if (XkbQueryExtension(main, &opcode, &event, &error, &xkbMajor, &xkbMinor)) {
    state->xkbOpcode = opcode;
  }
  state->main = main;
  state->waits = waits;
  state->baseMask = XRecordIdBaseMask(main);
  state->ownBase = XAllocID(main) & state->baseMask;

  XRecordRange *ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
  if (ranges[0] == nullptr || ranges[1] == nullptr) {
    XFree(ranges[0]);
    XFree(ranges[1]);
    return false;
  }
  ranges[0]->core_requests.first = X_ChangeKeyboardMapping;
  ranges[0]->core_requests.last = X_GetKeyboardMapping;
  ranges[0]->client_died = True;
  int count = 1;
  if (state->xkbOpcode >= 0) {
    ranges[1]->ext_requests.ext_major.first = static_cast<unsigned char>(state->xkbOpcode);
    ranges[1]->ext_requests.ext_major.last = static_cast<unsigned char>(state->xkbOpcode);
    ranges[1]->ext_requests.ext_minor.first = X_kbGetMap;
    ranges[1]->ext_requests.ext_minor.last = X_kbSetMap;
    count = 2;
  }
  XRecordClientSpec clients = XRecordAllClients;
  state->context = XRecordCreateContext(main, 0, &clients, 1, ranges, count);
  XFree(ranges[0]);
  XFree(ranges[1]);
  XSync(main, False);
  if (state->context == 0) return false;
  state->data = XOpenDisplay(displayName != nullptr ? displayName : DisplayString(main));
  if (state->data != nullptr) XSetIOErrorExitHandler(state->data, connectionLost, state.get());
  if (state->data == nullptr ||
      !XRecordEnableContextAsync(state->data, state->context, intercepted,
                                 reinterpret_cast<XPointer>(state.get()))) {
    if (state->data != nullptr) XCloseDisplay(state->data);
    XRecordFreeContext(main, state->context);
    return false;
  }
  // Changes are seen only once the server records.
  auto limit = Clock::now() + kShowLimit;
  while (!state->started && Clock::now() < limit) state->pump(limit);
  if (!state->started) {
    XCloseDisplay(state->data);
    return false;
  }
  state_ = std::move(state);
  return true;
}

bool KeymapReaders::watching() const { return state_ != nullptr && !state_->lost; }

uint64_t KeymapReaders::changed(size_t count) {
  State &state = *state_;
  state.ownMade += count;
  auto limit = Clock::now() + kShowLimit;
  while (state.ownSeen < state.ownMade && !state.lost && Clock::now() < limit) state.pump(limit);
  // A change the observation did not show still counts, so that readers must fetch
  // after it.
  state.ownSeen = state.ownMade;
  state.lastOwn = std::max(state.lastOwn, state.changes);
  return state.lastOwn;
}

void KeymapReaders::noteFocus(unsigned long focus, bool handledAll) {
  State &state = *state_;
  XID base = focus & state.baseMask;
  if (focus == 0 || base == 0 || base == state.ownBase) return;  // the server's own read nothing
  Reader &reader = state.readers[base];
  reader.givenUp = false;
  if (handledAll) {
    // Its fetches before the answer are taken in first: they are not later ones.
    state.pump(Clock::now());
    reader.fetched = state.changes;
    reader.lastFetch = Clock::time_point{};
  }
}

bool KeymapReaders::caughtUp(uint64_t change, Clock::time_point limit) {
  State &state = *state_;
  state.pump(Clock::now());
  Clock::time_point quietAt;
  while (!state.allCaughtUp(change, quietAt)) {
    if (state.lost || stopping) return false;
    if (Clock::now() >= limit) {
      for (auto &[base, reader] : state.readers) {
        if (reader.fetched < change) reader.givenUp = true;
      }
      return false;
    }
    // In slices: a stop request is seen between them.
    state.pump(quietAt != Clock::time_point{} ? std::min(limit, quietAt) : limit);
  }
  return true;
}

}  // namespace platform::x11
