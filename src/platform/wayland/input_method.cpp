// A run of text through the input method. The compositor asks for it (activate) once
// the focused client enables text input, which takes a client's round trip after the
// input method is taken: until then, and wherever it never comes, keys type the text.
// A client applies a commit at once, as it reads it, but may handle a key that came
// before it later (GTK queues its keys): so each commit and each key in a run waits
// for the client's next state, which it sends once it has handled them.
#include "platform/wayland/input_method.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>

#include "input-method-unstable-v2-client-protocol.h"
#include "platform/desktop/typed_text.h"
#include "platform/stopping.h"

namespace platform::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// The longest commit, in bytes of UTF-8: the protocol carries at most 4,000 in one.
constexpr size_t kCommitBytes = 2000;
// How long the client may take to send its state after a commit or a key before it
// counts as one that does not answer them (foot answers about 1 commit in 20): the
// rest of the run goes by keys.
constexpr auto kAnswerLimit = std::chrono::milliseconds(500);
// Characters typed by keys between two looks at whether a client asked for us.
constexpr size_t kKeyPiece = 32;

InputMethod &of(void *data) { return *static_cast<InputMethod *>(data); }

void activate(void *data, zwp_input_method_v2 *) { of(data).activeNext = true; }
void deactivate(void *data, zwp_input_method_v2 *) { of(data).activeNext = false; }
void surroundingText(void *, zwp_input_method_v2 *, const char *, uint32_t, uint32_t) {}
void changeCause(void *, zwp_input_method_v2 *, uint32_t) {}
void contentType(void *, zwp_input_method_v2 *, uint32_t, uint32_t) {}
void done(void *data, zwp_input_method_v2 *) {
  InputMethod &method = of(data);
  method.active = method.activeNext;
  ++method.dones;
}
void unavailable(void *data, zwp_input_method_v2 *) {
  of(data).unavailable = true;
  of(data).active = false;
}
const zwp_input_method_v2_listener kListener{activate,    deactivate, surroundingText, changeCause,
                                             contentType, done,       unavailable};

void take(InputMethod &method) {
  if (method.method != nullptr || method.manager == nullptr) return;
  method.method = zwp_input_method_manager_v2_get_input_method(method.manager, method.seat);
  zwp_input_method_v2_add_listener(method.method, &kListener, &method);
  method.unavailable = false;
  method.active = method.activeNext = false;
  method.dones = 0;
  method.answering = true;
}

bool usable(const InputMethod &method) {
  return method.method != nullptr && !method.unavailable && method.active && method.answering;
}

// Handles the compositor's events until `answered` holds or `until` passes; false when
// the connection failed.
template <class Answered>
bool readUntil(wl_display *display, Clock::time_point until, Answered answered) {
  for (;;) {
    if (wl_display_dispatch_pending(display) < 0) return false;
    if (answered() || platform::stopping) return true;
    if (wl_display_prepare_read(display) != 0) continue;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    int ready = poll(&readable, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (ready > 0) {
      if (wl_display_read_events(display) < 0) return false;
      continue;
    }
    wl_display_cancel_read(display);
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0) return true;
  }
}

// What came from the compositor by now, without waiting: whether a client asked for us.
void readArrived(InputMethod &method) {
  if (!readUntil(method.display, Clock::now(), [] { return false; })) method.answering = false;
}

// Waits for the client's state after what was just sent; false when it did not come.
bool answered(InputMethod &method) {
  uint32_t before = method.dones;
  platform::onDeliberateWait(true);
  bool read = readUntil(method.display, Clock::now() + kAnswerLimit,
                        [&] { return method.dones != before; });
  platform::onDeliberateWait(false);
  return read && method.dones != before;
}

// Whether a code point goes by keys in a run of commits: a line break and a tab are
// keys (Return in a dialog is its default button), and the other control characters
// type nothing either way.
bool typedByKey(char32_t point) {
  unsigned long keysym = keysymFor(point);
  return keysym == 0 || point < 0x20;
}

void appendUtf8(std::string &out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xc0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xe0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  }
}

void typeByKeys(Keyboard &keyboard, uint32_t time, const std::vector<char32_t> &points,
                size_t from, size_t to) {
  std::vector<uint32_t> keysyms;
  for (size_t at = from; at < to; ++at) {
    if (unsigned long keysym = keysymFor(points[at])) {
      keysyms.push_back(static_cast<uint32_t>(keysym));
    }
  }
  if (!keysyms.empty()) typeKeysyms(keyboard, time, keysyms);
}

// Commits the characters from `at` up to the next one typed by key, at most a commit's
// bytes; returns where it stopped.
size_t commitPiece(InputMethod &method, const std::vector<char32_t> &points, size_t at) {
  std::string piece;
  while (at < points.size() && !typedByKey(points[at]) && piece.size() + 4 <= kCommitBytes) {
    appendUtf8(piece, points[at++]);
  }
  zwp_input_method_v2_commit_string(method.method, piece.c_str());
  zwp_input_method_v2_commit(method.method, method.dones);
  return at;
}

}  // namespace

void typeText(InputMethod &method, Keyboard &keyboard, uint32_t time,
              const std::vector<char32_t> &points) {
  take(method);
  for (size_t at = 0; at < points.size() && !platform::stopping;) {
    if (method.method != nullptr) readArrived(method);
    if (!usable(method)) {
      size_t to = std::min(points.size(), at + kKeyPiece);
      typeByKeys(keyboard, time, points, at, to);
      at = to;
    } else if (typedByKey(points[at])) {
      typeByKeys(keyboard, time, points, at, at + 1);
      // Nothing typed (a control character), nothing to answer.
      if (keysymFor(points[at]) != 0) method.answering = answered(method);
      ++at;
    } else {
      at = commitPiece(method, points, at);
      method.answering = answered(method);
    }
  }
}

void giveBack(InputMethod &method) {
  if (method.method == nullptr) return;
  zwp_input_method_v2_destroy(method.method);
  method.method = nullptr;
  method.active = method.activeNext = false;
}

}  // namespace platform::wayland
