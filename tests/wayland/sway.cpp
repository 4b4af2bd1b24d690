// sway started headless through setpriv: sway refuses to run as root, and root's
// clients may still use the socket of the user it runs as. Its config runs one
// command once it serves, which writes the socket's name into a FIFO we read.
#include "sway.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../process/on_path.h"
#include "../process/server.h"

namespace wltest {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

}  // namespace

Sway::Sway(const std::vector<OutputPlace> &outputs, bool xwayland) {
  runtimeDir_ = testproc::freshFolder(INPUTSYNTH_WAYLAND_RUNTIME_ROOT, "sway", failure_);
  if (runtimeDir_.empty()) return;
  // sway will not run as root: it runs as nobody then, owning its runtime folder.
  std::optional<testproc::ServerUser> user = testproc::serverUser("sway", failure_);
  if (!user) return;
  asItsUser_ = user->asUser;
  uid_t uid = user->uid;
  gid_t gid = user->gid;
  // The longest path that sway makes there is its IPC socket's, sway-ipc.UID.PID.sock,
  // and a socket's path has room for 107 bytes.
  std::string ipcSocket = runtimeDir_ + "/sway-ipc." + std::to_string(uid) + ".4194304.sock";
  if (ipcSocket.size() > 107) {
    failure_ = "the path of its runtime folder, " + runtimeDir_ +
               ", is too long for sway's sockets (a clone under a shorter path has room)";
    return;
  }
  std::vector<std::string> argv = user->asUser;
  std::string ready = runtimeDir_ + "/ready";
  std::string config = runtimeDir_ + "/config";
  {
    std::ofstream out(config);
    out << (xwayland ? "xwayland enable\n" : "xwayland disable\n");
    for (size_t i = 0; i < outputs.size(); ++i) {
      const OutputPlace &o = outputs[i];
      out << "output HEADLESS-" << i + 1 << " resolution " << o.width << "x" << o.height
          << " position " << o.x << " " << o.y << "\n";
    }
    // The FIFO is named by sway's own environment, so no path reaches the shell.
    out << "exec sh -c 'printf \"%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" \"$DISPLAY\" > "
           "\"$XDG_RUNTIME_DIR/ready\"'\n";
  }
  if (mkfifo(ready.c_str(), 0600) != 0 || chown(runtimeDir_.c_str(), uid, gid) != 0 ||
      chown(ready.c_str(), uid, gid) != 0 || chown(config.c_str(), uid, gid) != 0) {
    failure_ = "cannot prepare " + runtimeDir_;
    return;
  }
  argv.insert(argv.end(), {"sway", "-c", config});
  std::vector<std::string> env{
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + runtimeDir_,
      "XDG_RUNTIME_DIR=" + runtimeDir_,
      "SWAYSOCK=" + runtimeDir_ + "/ipc.sock",
      "WLR_BACKENDS=headless",
      "WLR_LIBINPUT_NO_DEVICES=1",
      "WLR_RENDERER=pixman",
      "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size()),
  };
  // Read and written at once, so that opening it waits for no writer.
  int fifo = open(ready.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  pid_ = testproc::spawnLogged(argv, env, runtimeDir_ + "/log");
  if (pid_ <= 0 || fifo < 0) {
    if (fifo >= 0) close(fifo);
    pid_ = -1;
    failure_ = "sway could not be started (make test installs it)";
    return;
  }
  std::string name;
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  auto lines = [&] { return std::count(name.begin(), name.end(), '\n'); };
  while (lines() < 2 && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{fifo, POLLIN, 0};
    if (poll(&readable, 1, 100) > 0) {
      char buffer[64];
      ssize_t got = read(fifo, buffer, sizeof buffer);
      if (got > 0) name.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
  }
  close(fifo);
  if (lines() < 2) {
    stop();
    failure_ = "sway did not start (its log: " + runtimeDir_ + "/log)";
    return;
  }
  size_t end = name.find('\n');
  socket_ = name.substr(0, end);
  xDisplay_ = name.substr(end + 1, name.find('\n', end + 1) - end - 1);
  if (xwayland && xDisplay_.empty()) {
    stop();
    failure_ = "sway started no Xwayland (make test installs xwayland)";
  }
}

Sway::~Sway() {
  stop();
  if (failure_.empty() && !runtimeDir_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(runtimeDir_, error);
  }
}

void Sway::enterSession() const {
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
  if (xDisplay_.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", xDisplay_.c_str(), 1);
  }
}

std::string Sway::command(const std::string &line) const {
  std::string replyFile = runtimeDir_ + "/swaymsg-reply";
  unlink(replyFile.c_str());
  pid_t pid = testproc::spawnLogged({"swaymsg", "-s", runtimeDir_ + "/ipc.sock", line},
                                    {"PATH=/usr/local/bin:/usr/bin:/bin"}, replyFile);
  if (pid <= 0) return "";
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(replyFile);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Sway::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

int swayVersion() {
  static const int version = [] {
    // "sway version 1.10.1"
    int major = 0, minor = 0;
    std::string said = testproc::versionSaid("sway", INPUTSYNTH_WAYLAND_RUNTIME_ROOT);
    if (std::sscanf(said.c_str(), "sway version %d.%d", &major, &minor) != 2) return 0;
    return major * 100 + minor;
  }();
  return version;
}

}  // namespace wltest
