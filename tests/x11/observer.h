// An X client of the tests that watches what inputsynth injects: a window over the
// whole screen with the keyboard focus and an input method, and XInput2 raw events
// on the root window.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;
struct _XIM;
struct _XIC;

namespace xtest {

// One thing that arrived, in order of arrival.
struct Seen {
  enum Kind { rawMotion, rawButton, rawKey, button, motion, key };
  Kind kind;
  bool press = false;        // buttons and keys
  unsigned detail = 0;       // the button, or the keycode
  unsigned state = 0;        // core events: the modifier and button mask
  int x = 0, y = 0;          // core events: where, in root coordinates
  unsigned long keysym = 0;  // key presses: the keysym of level 1
  unsigned long time = 0;
};

struct PointerState {
  int x;
  int y;
  unsigned mask;
};

class Observer {
 public:
  explicit Observer(const std::string &display);
  ~Observer();
  Observer(const Observer &) = delete;
  Observer &operator=(const Observer &) = delete;

  bool connected() const { return display_ != nullptr; }
  // Everything the server sent up to now (a round trip makes sure it is all in),
  // since the last call. Typed text collects in text().
  std::vector<Seen> take();
  const std::string &text() const { return text_; }

  PointerState pointer();
  // Moves the pointer as another client (or the real mouse) would, and drops what
  // that move made the server send.
  void warp(int x, int y);
  // Keycodes that the server holds down now.
  std::vector<unsigned> keysDown();
  // The keycode of a key by its XKB name, 0 when the keymap has none.
  unsigned keycodeNamed(const char *name);
  // Every keycode's keysyms, to compare the keymap before and after.
  std::vector<unsigned long> keymap();
  // Replaces the monitors by these rectangles (x, y, width, height), the first one
  // on the server's output.
  void setMonitors(const std::vector<std::vector<int>> &rectangles);

 private:
  void read(std::vector<Seen> &into);

  _XDisplay *display_ = nullptr;
  unsigned long window_ = 0;
  _XIM *im_ = nullptr;
  _XIC *ic_ = nullptr;
  int xiOpcode_ = 0;
  std::string text_;
};

}  // namespace xtest
