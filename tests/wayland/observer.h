// A Wayland client of the tests that watches what inputsynth injects: an overlay
// surface on every output that takes the keyboard, and the seat's pointer and
// keyboard events, with keysyms and text read under the keymap the client was given.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wltest {

// One thing that arrived, in order of arrival.
struct Seen {
  enum Kind { enter, motion, button, axis, key, keymap };
  Kind kind;
  double x = 0, y = 0;   // enter, motion: the point in the layout
  uint32_t code = 0;     // button: the evdev button; key: the evdev key; axis: the axis
  bool press = false;    // button, key
  double value = 0;      // axis: the amount
  int32_t discrete = 0;  // axis: the wheel's steps, 0 when none came
  uint32_t keysym = 0;   // key presses
  std::string text;      // key presses: what the key types
  // The modifiers in effect when it arrived, by XKB's names.
  bool shift = false, control = false, alt = false, logo = false;
};

class Observer {
 public:
  // Connects to the compositor named by the runtime folder and socket.
  Observer(const std::string &runtimeDir, const std::string &socket);
  ~Observer();
  Observer(const Observer &) = delete;
  Observer &operator=(const Observer &) = delete;

  bool ready() const;
  // Everything the compositor sent up to now (a round trip makes sure it is all in),
  // since the last call. Typed text also collects in text().
  std::vector<Seen> take();
  const std::string &text() const;
  // Keys and buttons pressed and not released, by the key and button events alone.
  const std::set<uint32_t> &keysHeld() const;
  const std::set<uint32_t> &buttonsHeld() const;
  // Whether the seat offers a pointer and a keyboard now.
  bool seatHasDevices();

  struct Client;

 private:
  std::unique_ptr<Client> client_;
};

}  // namespace wltest
