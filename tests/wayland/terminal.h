// Real clients for the tests, each writing what was typed into it to a file: foot, a
// Wayland terminal, and xterm under sway's Xwayland, whose shells write the bytes
// they read; and a GTK3 or Qt5 text widget on Wayland and under Xwayland
// (tests/clients/text_window.py).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "sway.h"

namespace wltest {

enum class ClientKind { foot, xterm, gtk, qt, gtkX11, qtX11 };
const char *clientName(ClientKind kind);
// The client as a test's name has it: foot, xterm, gtk, qt, gtk_xwayland, qt_xwayland.
const char *clientLabel(ClientKind kind);

class TextClient {
 public:
  virtual ~TextClient();
  TextClient(const TextClient &) = delete;
  TextClient &operator=(const TextClient &) = delete;

  bool running() const { return pid_ > 0; }
  // Whether it runs still, as of now (a client that its compositor dropped has ended).
  bool alive();
  // Why it is not running, or not focused.
  const std::string &failure() const { return failure_; }
  // It ran, but its window did not get the focus: a fault of the test's own setup (a
  // skip once hid a focus command that swaymsg refused), not a client that is missing.
  bool unfocused() const { return unfocused_; }
  // The end of what the client wrote to its standard output and error so far.
  std::string said() const;
  // Waits at most `seconds` for `expected` and returns what the client has by then.
  virtual std::string typed(const std::string &expected, double seconds) = 0;

 protected:
  TextClient() = default;
  // Starts the client and returns once its window has the keyboard focus and `ready`
  // exists: sway's focus command succeeds only once a window matching `criteria`
  // (sway's criteria syntax) is there.
  void start(const Sway &sway, const std::vector<std::string> &argv,
             const std::vector<std::string> &env, const std::string &criteria,
             const std::string &ready);
  std::string contents() const;

  int pid_ = -1;
  std::string output_;
  std::string failure_;
  bool unfocused_ = false;
};

// The client, focused on the compositor; a terminal takes `bytes` bytes of raw input
// and ends.
std::unique_ptr<TextClient> startClient(const Sway &sway, ClientKind kind, size_t bytes);

}  // namespace wltest
