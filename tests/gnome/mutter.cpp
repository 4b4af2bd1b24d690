// mutter started headless through setpriv, as the sway tests start sway: the session
// bus is a dbus-daemon of our own configuration, listening in the runtime folder (so
// nothing is written under /tmp) and letting root's clients in. mutter 43 has no way to
// put its X displays elsewhere than /tmp/.X11-unix: it takes the first two free numbers
// there, as an Xvfb with -displayfd takes one, and removes their sockets and locks as
// it ends.
#include "mutter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "../process/bus_address.h"
#include "../process/on_path.h"
#include "../process/server.h"
#include "bus.h"
#include "other_keyboard.h"

namespace gnometest {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);
// gnome-shell starts IBus late: under make test's load (the release build's tests, 15
// at a time) once more than 30 s after its start.
constexpr auto kShellStartLimit = std::chrono::seconds(60);
// mutter has been seen to spin instead of ending on SIGTERM; then it is killed.
constexpr auto kEndLimit = std::chrono::seconds(5);
// The command of mutter's session: it writes its pid and the X display and cookie that
// mutter gave it to `x11` in the runtime folder (through a rename, so that a reader
// never sees half of it), then waits for mutter to end. mutter names the display only
// in its children's environment; no path reaches the shell.
constexpr const char *kTellX11 =
    "printf '%s\\n%s\\n%s\\n' \"$$\" \"$DISPLAY\" \"$XAUTHORITY\" > \"$XDG_RUNTIME_DIR/x11.tmp\""
    " && mv \"$XDG_RUNTIME_DIR/x11.tmp\" \"$XDG_RUNTIME_DIR/x11\""
    " && exec tail --pid=\"$PPID\" -f /dev/null";

void end(int &pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  auto limit = std::chrono::steady_clock::now() + kEndLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid = -1;
}

// A process's parent and start time from /proc/PID/stat; false where it is gone.
bool readStat(pid_t pid, pid_t &parent, unsigned long long &started) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The name, in parentheses, may hold blanks: the fields after it count from there.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int number = 3; fields >> field; ++number) {
    if (number == 4) parent = static_cast<pid_t>(std::strtol(field.c_str(), nullptr, 10));
    if (number == 22) {
      started = std::strtoull(field.c_str(), nullptr, 10);
      return true;
    }
  }
  return false;
}

// The processes that `parent` started and that still run, each with its start time, so
// that a pid taken by another process since is not mistaken for one of them.
std::vector<std::pair<pid_t, unsigned long long>> childrenOf(pid_t parent) {
  std::vector<std::pair<pid_t, unsigned long long>> children;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
    pid_t of = 0;
    unsigned long long started = 0;
    if (readStat(pid, of, started) && of == parent) children.emplace_back(pid, started);
  }
  return children;
}

bool exited(int &pid) {
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
  return pid <= 0;
}

bool hasName(const std::string &address, const char *name) {
  Bus connection(address);
  if (connection.bus == nullptr) return false;
  sd_bus_message *reply = nullptr;
  int owned = 0;
  bool has =
      sd_bus_call_method(connection.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s", name) >= 0 &&
      sd_bus_message_read(reply, "b", &owned) > 0 && owned != 0;
  sd_bus_message_unref(reply);
  return has;
}

}  // namespace

Mutter::Mutter(const std::vector<MonitorSize> &monitors, bool xwayland, Compositor compositor)
    : compositor_(compositor) {
  bool shell = compositor == Compositor::shell;
  runtimeDir_ = testproc::freshFolder(INPUTSYNTH_GNOME_RUNTIME_ROOT, "mutter", failure_);
  if (runtimeDir_.empty()) return;
  // mutter and its clients run as the session's user.
  std::optional<testproc::ServerUser> user = testproc::serverUser("mutter", failure_);
  if (!user) return;
  if (shell) asUser_ = user->asUser;
  std::string socket = runtimeDir_ + "/bus";
  std::string config = runtimeDir_ + "/bus.conf";
  std::string systemSocket = runtimeDir_ + "/system-bus";
  std::string systemConfig = runtimeDir_ + "/system-bus.conf";
  busAddress_ = testproc::busAddress(socket);
  const std::string systemAddress = testproc::busAddress(systemSocket);
  // The escaped address holds no character that XML would read otherwise. gnome-shell's
  // session starts dconf and IBus's helpers by the bus's activation.
  auto busConfig = [](const std::string &path, const char *type, const std::string &address,
                      bool activation) {
    std::ofstream out(path);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>"
        << type << "</type><listen>" << address << "</listen>"
        << (activation ? "<standard_session_servicedirs/>" : "")
        << "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
  };
  busConfig(config, "session", busAddress_, shell);
  if (shell) busConfig(systemConfig, "system", systemAddress, false);
  if (chown(runtimeDir_.c_str(), user->uid, user->gid) != 0 ||
      chown(config.c_str(), user->uid, user->gid) != 0 || chmod(runtimeDir_.c_str(), 0700) != 0 ||
      (shell && chown(systemConfig.c_str(), user->uid, user->gid) != 0)) {
    failure_ = "cannot prepare " + runtimeDir_;
    return;
  }
  std::vector<std::string> env{
      "PATH=/usr/local/bin:/usr/bin:/bin",        "HOME=" + runtimeDir_,
      "XDG_RUNTIME_DIR=" + runtimeDir_,           "XDG_CONFIG_HOME=" + runtimeDir_ + "/config",
      "XDG_CACHE_HOME=" + runtimeDir_ + "/cache", "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
  };
  if (shell) {
    // No logind: gnome-shell asks the system bus, which answers that there is none.
    env.insert(env.end(), {"DBUS_SYSTEM_BUS_ADDRESS=" + systemAddress,
                           "XDG_DATA_HOME=" + runtimeDir_ + "/data", "XDG_CURRENT_DESKTOP=GNOME",
                           "XDG_SESSION_TYPE=wayland"});
  } else {
    env.emplace_back("GSETTINGS_BACKEND=memory");
  }
  auto run = [&](std::vector<std::string> argv, const char *log) {
    argv.insert(argv.begin(), user->asUser.begin(), user->asUser.end());
    return testproc::spawnLogged(argv, env, runtimeDir_ + "/" + log);
  };
  bus_ = run({testproc::onPath("dbus-daemon"), "--nofork", "--config-file=" + config}, "bus.log");
  auto deadline = std::chrono::steady_clock::now() + (shell ? kShellStartLimit : kStartLimit);
  while (bus_ > 0 && access(socket.c_str(), F_OK) != 0 && !exited(bus_) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (bus_ <= 0 || access(socket.c_str(), F_OK) != 0) {
    stop();
    failure_ = "the session bus did not start (make test installs dbus)";
    return;
  }
  if (shell) {
    systemBus_ = run({testproc::onPath("dbus-daemon"), "--nofork", "--config-file=" + systemConfig},
                     "system-bus.log");
    while (systemBus_ > 0 && access(systemSocket.c_str(), F_OK) != 0 && !exited(systemBus_) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  pipewire_ = run({testproc::onPath("pipewire")}, "pipewire.log");
  // Without Xwayland unless asked: it costs each start an X server.
  std::vector<std::string> argv{testproc::onPath(shell ? "gnome-shell" : "mutter"), "--headless",
                                "--wayland"};
  if (!xwayland) argv.emplace_back("--no-x11");
  for (const MonitorSize &m : monitors) {
    argv.push_back("--virtual-monitor");
    argv.push_back(std::to_string(m.width) + "x" + std::to_string(m.height));
  }
  // gnome-shell runs no command of its session: its Xwayland's own arguments say the
  // display and cookie (below).
  if (xwayland && !shell) argv.insert(argv.end(), {"--", testproc::onPath("sh"), "-c", kTellX11});
  mutter_ = run(argv, "mutter.log");
  if (pipewire_ <= 0 || mutter_ <= 0) {
    stop();
    failure_ = std::string(shell ? "gnome-shell" : "mutter") +
               " or pipewire could not be started (make test installs them)";
    return;
  }
  std::string wayland = runtimeDir_ + "/wayland-0";
  std::string x11 = runtimeDir_ + "/x11";
  // gnome-shell starts IBus once its interface is up; IBus leaves its address in the
  // session's configuration folder.
  std::string ibusAddresses = runtimeDir_ + "/config/ibus/bus";
  auto ibusUp = [&] {
    std::error_code error;
    return hasName(busAddress_, "org.freedesktop.IBus") &&
           std::filesystem::exists(ibusAddresses, error) &&
           !std::filesystem::is_empty(ibusAddresses, error);
  };
  while (!(hasName(busAddress_, "org.gnome.Mutter.RemoteDesktop") && (!shell || ibusUp()) &&
           access(wayland.c_str(), F_OK) == 0 &&
           (!xwayland || (shell ? readXwayland() : access(x11.c_str(), F_OK) == 0)))) {
    if (exited(mutter_) || std::chrono::steady_clock::now() >= deadline) {
      stop();
      failure_ = std::string(shell ? "gnome-shell" : "mutter") +
                 " did not start (its log: " + runtimeDir_ + "/mutter.log)";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (shell && !leaveOverview()) {
    stop();
    failure_ = "gnome-shell took no key to leave its overview";
    return;
  }
  if (!xwayland) return;
  if (shell) return;
  std::ifstream told(x11);
  std::string pid;
  std::getline(told, pid);
  std::getline(told, xDisplay_);
  std::getline(told, xAuthority_);
  told_ = static_cast<int>(std::strtol(pid.c_str(), nullptr, 10));
  if (xDisplay_.empty()) {
    stop();
    failure_ = "mutter started no Xwayland (make test installs xwayland; its log: " + runtimeDir_ +
               "/mutter.log)";
  }
}

Mutter::~Mutter() {
  stop();
  if (failure_.empty() && !runtimeDir_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(runtimeDir_, error);
  }
}

// gnome-shell starts in its overview, where a new window does not get the keyboard: an
// Escape leaves it, as for a user.
bool Mutter::leaveOverview() {
  constexpr uint32_t kEscape = 1;
  OtherKeyboard keyboard(busAddress_);
  return keyboard.tap(kEscape);
}

// The X display and cookie file of the compositor's Xwayland, from the arguments that it
// was started with ("Xwayland :N ... -auth FILE ..."), once it runs.
bool Mutter::readXwayland() {
  for (const auto &[pid, started] : childrenOf(mutter_)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    if (words.empty() || std::filesystem::path(words[0]).filename() != "Xwayland") continue;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i].size() > 1 && words[i][0] == ':') xDisplay_ = words[i];
      if (words[i] == "-auth" && i + 1 < words.size()) xAuthority_ = words[i + 1];
    }
    return !xDisplay_.empty();
  }
  return false;
}

void Mutter::enterSession() const {
  setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
  // The session's own settings (none under bare mutter, whose keymap is XKB's default),
  // not those of whoever runs the tests; under gnome-shell, where IBus left its address.
  setenv("XDG_CONFIG_HOME", (runtimeDir_ + "/config").c_str(), 1);
  if (compositor_ == Compositor::shell) setenv("HOME", runtimeDir_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  if (xDisplay_.empty()) {
    unsetenv("DISPLAY");
    unsetenv("XAUTHORITY");
  } else {
    setenv("DISPLAY", xDisplay_.c_str(), 1);
    setenv("XAUTHORITY", xAuthority_.c_str(), 1);
  }
}

void Mutter::endTold() {
  // mutter's child, not ours: it is not waited for here, and it is left alone once
  // mutter is gone (it ends with mutter, and its pid may be another's by then).
  if (told_ > 0 && !exited(mutter_)) kill(told_, SIGTERM);
  told_ = -1;
}

void Mutter::stopCompositor() {
  endTold();
  endCompositor();
}

// gnome-shell's IBus outlives it: it is ended with the compositor that started it.
void Mutter::endCompositor() {
  auto children = mutter_ > 0 ? childrenOf(mutter_) : decltype(childrenOf(0)){};
  end(mutter_);
  for (const auto &[pid, started] : children) {
    pid_t parent = 0;
    unsigned long long now = 0;
    if (readStat(pid, parent, now) && now == started) kill(pid, SIGTERM);
  }
}

void Mutter::stop() {
  endTold();
  endCompositor();
  end(pipewire_);
  end(bus_);
  end(systemBus_);
}

int mutterMajorVersion() {
  static const int major = [] {
    // "mutter 48.7"
    std::istringstream said(testproc::versionSaid("mutter", INPUTSYNTH_GNOME_RUNTIME_ROOT));
    std::string name;
    int found = 0;
    return said >> name >> found && name == "mutter" ? found : 0;
  }();
  return major;
}

}  // namespace gnometest
