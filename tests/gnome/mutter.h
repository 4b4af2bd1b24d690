// A private headless GNOME compositor for the tests: its own session bus and PipeWire
// daemon, in a runtime folder under the build folder, run as an unprivileged user and
// stopped by their pids.
#pragma once

#include <string>
#include <vector>

namespace gnometest {

struct MonitorSize {
  int width, height;
};

class Mutter {
 public:
  // Starts the bus, PipeWire and mutter with virtual monitors of these sizes (mutter
  // lays them out left to right, tops aligned) and waits until the remote-desktop
  // interface is on the bus and the Wayland socket serves.
  explicit Mutter(const std::vector<MonitorSize> &monitors);
  ~Mutter();
  Mutter(const Mutter &) = delete;
  Mutter &operator=(const Mutter &) = delete;

  bool running() const { return mutter_ > 0; }
  // Why it is not running, for a test that must skip.
  const std::string &failure() const { return failure_; }
  const std::string &runtimeDir() const { return runtimeDir_; }
  const std::string &busAddress() const { return busAddress_; }
  // This process's environment as a client of the session: its bus, runtime folder
  // and Wayland socket; no X display.
  void enterSession() const;
  // Stops mutter alone, leaving the bus: the compositor goes away under its clients.
  void stopCompositor();
  void stop();

 private:
  int bus_ = -1;
  int pipewire_ = -1;
  int mutter_ = -1;
  std::string runtimeDir_;
  std::string busAddress_;
  std::string failure_;
};

}  // namespace gnometest
