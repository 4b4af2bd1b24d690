// The tests' GTK observer (observer.py) as the tests read it: what reached its
// windows, in order, and what is held by the key and button events alone.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace gnometest {

// One thing that arrived, in order of arrival.
struct Seen {
  enum Kind { motion, button, key, scroll, focus, other };
  Kind kind = other;
  double x = 0, y = 0;    // motion, button: the point in the layout
  uint32_t code = 0;      // button: the evdev button; key: the evdev key
  bool press = false;     // button, key
  uint32_t keyval = 0;    // key: the keysym
  std::string text;       // key: what the key types
  std::string direction;  // scroll: up, down, left, right, or smooth with deltas
  double dx = 0, dy = 0;
  bool shift = false, control = false, alt = false, logo = false;
  bool otherModifier = false;  // a modifier beyond those four (Caps Lock, Num Lock, ...)
  unsigned long time = 0;      // the event's time stamp, in milliseconds
};

class Observer {
 public:
  // Starts the observer on the compositor of the environment (enterSession).
  explicit Observer(const std::string &script);
  ~Observer();
  Observer(const Observer &) = delete;
  Observer &operator=(const Observer &) = delete;

  // Every window is up; false when it did not come up in time.
  bool ready() const { return ready_; }
  // Whether a window has had the keyboard focus, waiting for it until the limit.
  bool focused(double seconds);
  // What arrived since the last call, once nothing more has come for a while.
  std::vector<Seen> take();
  // Typed text, from the key presses alone.
  const std::string &text() const { return text_; }
  // Whether `length` characters have been typed, reading until they have or the
  // limit passes; what arrived meanwhile is kept for take().
  bool typed(size_t length, double seconds);
  const std::set<uint32_t> &keysHeld() const { return keysHeld_; }
  const std::set<uint32_t> &buttonsHeld() const { return buttonsHeld_; }

 private:
  // Reads what is there within `seconds`; false when nothing came.
  bool readSome(double seconds);
  void handle(const std::string &line);

  int pid_ = -1;
  int out_ = -1;
  bool ready_ = false;
  bool focus_ = false;
  std::string partial_;
  std::vector<Seen> seen_;
  std::string text_;
  std::set<uint32_t> keysHeld_;
  std::set<uint32_t> buttonsHeld_;
};

}  // namespace gnometest
