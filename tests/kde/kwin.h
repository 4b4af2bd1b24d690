// A private headless KWin for the tests: its own runtime, home and configuration
// folders under the build folder, its fake input granted to inputsynth by a desktop
// file there, stopped by its pid.
#pragma once

#include <string>
#include <vector>

namespace kdetest {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

struct KwinSetup {
  int outputs = 2;             // side by side, each width x height
  std::string layouts = "us";  // kxkbrc's LayoutList
  // The programs that the desktop file names (by absolute path); inputsynth's own
  // build when empty.
  std::vector<std::string> granted;
  int width = kWidth, height = kHeight;
  // A session bus of its own, where KWin offers its keyboard service.
  bool bus = false;
  // KWin's XDG_DATA_DIRS, where it looks for desktop files beside its own folder.
  std::string dataDirs = "/usr/local/share:/usr/share";
  // Its Xwayland, for X clients.
  bool xwayland = false;
  // The width of KWin 6's edge barrier (kwinrc's [EdgeBarrier] EdgeBarrier); KWin's
  // own default (100) where negative.
  int edgeBarrier = -1;
};

// The major version of the installed KWin (5 or 6), 0 where it cannot be told.
// kwin_wayland cannot say it without a display, so its package says it.
int kwinMajorVersion();

class Kwin {
 public:
  explicit Kwin(const KwinSetup &setup = {});
  ~Kwin();
  Kwin(const Kwin &) = delete;
  Kwin &operator=(const Kwin &) = delete;

  bool running() const { return pid_ > 0; }
  // Why it is not running, for a test that must skip.
  const std::string &failure() const { return failure_; }
  const std::string &runtimeDir() const { return runtimeDir_; }
  const std::string &socket() const { return socket_; }
  const std::string &folder() const { return folder_; }
  // The X display of its Xwayland; empty without one.
  const std::string &xDisplay() const { return xDisplay_; }
  // The environment of a client of this KWin: its runtime folder and socket, no X.
  std::vector<std::string> clientEnvironment() const;
  // This process's environment as a client of it (for inputsynth and the observer).
  void enterSession() const;
  // Switches to the layout of that index of its list, through its keyboard service on
  // its own bus; false when it did not.
  bool switchLayout(unsigned index) const;
  // Writes a desktop file that grants the program, while KWin runs.
  void grant(const std::string &program) const;
  void stop();

 private:
  bool startBus();

  int pid_ = -1;
  int busPid_ = -1;
  std::string busAddress_;
  std::string folder_, runtimeDir_, socket_, failure_, xDisplay_;
};

}  // namespace kdetest
