// A private headless sway for the tests: its own runtime folder under the build
// folder, run as an unprivileged user, stopped by its pid.
#pragma once

#include <string>
#include <vector>

namespace wltest {

struct OutputPlace {
  int x, y, width, height;
};

class Sway {
 public:
  // Starts sway with these outputs and waits until it serves clients; with
  // `xwayland`, X clients too, on a display that sway picks.
  explicit Sway(const std::vector<OutputPlace> &outputs, bool xwayland = false);
  ~Sway();
  Sway(const Sway &) = delete;
  Sway &operator=(const Sway &) = delete;

  bool running() const { return pid_ > 0; }
  // For a test that stops and continues the compositor (SIGSTOP, SIGCONT).
  int pid() const { return pid_; }
  // Why it is not running, for a test that must skip.
  const std::string &failure() const { return failure_; }
  // Its runtime folder (XDG_RUNTIME_DIR of its clients) and its socket's name there.
  const std::string &runtimeDir() const { return runtimeDir_; }
  const std::string &socket() const { return socket_; }
  // The X display of its Xwayland (started at its first client); empty without one.
  const std::string &xDisplay() const { return xDisplay_; }
  // What runs a program as sway's own user, before its argument vector (nothing when
  // that is ours): its Xwayland lets in no other user.
  const std::vector<std::string> &asItsUser() const { return asItsUser_; }
  // This process's environment as a client of its session: its runtime folder and
  // socket, and its Xwayland's display where it has one (DISPLAY unset otherwise).
  void enterSession() const;
  // Runs a sway command through its IPC socket; its reply.
  std::string command(const std::string &line) const;
  void stop();

 private:
  int pid_ = -1;
  std::string runtimeDir_;
  std::string socket_;
  std::string xDisplay_;
  std::vector<std::string> asItsUser_;
  std::string failure_;
};

// The version of the sway on the PATH as major * 100 + minor (107 on Debian 12, 110 on
// Debian 13); 0 where it does not say.
int swayVersion();

}  // namespace wltest
