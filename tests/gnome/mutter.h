// A private headless GNOME compositor for the tests: its own session bus and PipeWire
// daemon, in a runtime folder under the build folder, run as an unprivileged user and
// stopped by their pids; with its Xwayland for the tests of X clients.
#pragma once

#include <string>
#include <vector>

namespace gnometest {

struct MonitorSize {
  int width, height;
};

// The compositor as the tests run it: bare mutter, or gnome-shell as a GNOME session
// runs it, with the IBus that it starts, dconf, and a system bus of its own that has
// no logind.
enum class Compositor { mutter, shell };

class Mutter {
 public:
  // Starts the bus, PipeWire and mutter with virtual monitors of these sizes (mutter
  // lays them out left to right, tops aligned) and waits until the remote-desktop
  // interface is on the bus and the Wayland socket serves. With `xwayland`, mutter
  // starts its X server too and the constructor waits until mutter has said its name.
  explicit Mutter(const std::vector<MonitorSize> &monitors, bool xwayland = false,
                  Compositor compositor = Compositor::mutter);
  ~Mutter();
  Mutter(const Mutter &) = delete;
  Mutter &operator=(const Mutter &) = delete;

  bool running() const { return mutter_ > 0; }
  // Why it is not running, for a test that must skip.
  const std::string &failure() const { return failure_; }
  const std::string &runtimeDir() const { return runtimeDir_; }
  const std::string &busAddress() const { return busAddress_; }
  // The X display of its Xwayland (":N") and the cookie file that lets clients in;
  // empty without Xwayland.
  const std::string &xDisplay() const { return xDisplay_; }
  const std::string &xAuthority() const { return xAuthority_; }
  // This process's environment as a client of the session: its bus, runtime folder,
  // Wayland socket and the X display, if any.
  void enterSession() const;
  // Under gnome-shell, the words that run a client as the session's user, before its
  // own (none when the tests are that user): IBus lets in its own user's clients only.
  // None under bare mutter, whose clients run as the tests.
  const std::vector<std::string> &asSessionUser() const { return asUser_; }
  // Stops mutter alone, leaving the bus: the compositor goes away under its clients.
  void stopCompositor();
  void stop();

 private:
  void endTold();
  void endCompositor();

  bool leaveOverview();
  bool readXwayland();

  int bus_ = -1;
  int systemBus_ = -1;
  int pipewire_ = -1;
  int mutter_ = -1;
  // The command mutter runs in its session, which told us the X display; it waits for
  // mutter to end, which does not end its command.
  int told_ = -1;
  std::string runtimeDir_;
  std::string busAddress_;
  std::string xDisplay_;
  std::string xAuthority_;
  std::string failure_;
  Compositor compositor_ = Compositor::mutter;
  std::vector<std::string> asUser_;
};

// The major version of the mutter on the PATH (43 on Debian 12, 48 on Debian 13); 0
// where it does not say.
int mutterMajorVersion();

}  // namespace gnometest
