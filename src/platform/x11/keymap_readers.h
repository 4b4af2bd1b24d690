// The clients that read the keymap, and how far each has followed the changes made to
// it, as the server sees their requests: a client fetches the keymap (the core
// GetKeyboardMapping or XKB's GetMap) after it has been told of a change and before it
// looks up the key presses that followed that change. Observed through RECORD on a
// connection of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/stopping.h"

struct _XDisplay;

namespace platform::x11 {

class KeymapReaders {
 public:
  KeymapReaders();
  ~KeymapReaders();
  KeymapReaders(const KeymapReaders &) = delete;
  KeymapReaders &operator=(const KeymapReaders &) = delete;

  // Starts watching the server of `main`, whose own requests are not a reader's;
  // false when the server cannot show them (no RECORD). Its waits are told to `waits`.
  bool watch(const char *displayName, _XDisplay *main, WaitPolicy *waits);
  bool watching() const;

  // Our connection has just changed the keymap `count` times and synced: the number of
  // the last of those changes among all that the server took, once the observation
  // has seen it.
  uint64_t changed(size_t count);

  // The client of `focus`, the window with the keyboard focus, reads what we type: it
  // is waited for from now on, even before it is seen fetching the keymap; once it has
  // `handledAll` the events sent to it so far, it has looked up every press before.
  void noteFocus(unsigned long focus, bool handledAll);

  // Waits until every reader has fetched the keymap since change `change` (0: none
  // needed), or until `limit`. A reader that has not by then does not read the
  // keyboard, or not soon: it is waited for again only once it fetches again. A stop
  // request ends the wait at once. False when some reader was given up on, or the
  // wait was cut short.
  bool caughtUp(uint64_t change, std::chrono::steady_clock::time_point limit);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform::x11
