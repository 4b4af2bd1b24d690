// kwin_wayland started headless (--virtual) with nothing of a session but its own
// folders. The installed binary carries a file capability that a container may refuse
// to exec, so a plain copy of it in the build folder is what runs.
#include "kwin.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../process/bus_address.h"
#include "../process/server.h"

namespace kdetest {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(10);

// A plain copy of kwin_wayland, made once per build folder.
std::string kwinCopy(std::string &failure) {
  std::string installed = "/usr/bin/kwin_wayland";
  std::error_code error;
  if (!std::filesystem::exists(installed, error)) {
    failure = "kwin_wayland is not installed (make test installs kwin-wayland)";
    return "";
  }
  std::filesystem::path copy = std::filesystem::path(INPUTSYNTH_KDE_RUNTIME_ROOT) / "kwin_wayland";
  std::filesystem::create_directories(copy.parent_path(), error);
  if (!std::filesystem::exists(copy, error) ||
      std::filesystem::last_write_time(copy, error) <
          std::filesystem::last_write_time(installed, error)) {
    std::filesystem::path partial = copy.string() + ".partial-" + std::to_string(getpid());
    std::filesystem::copy_file(installed, partial,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error) std::filesystem::rename(partial, copy, error);
    if (error) {
      failure = "cannot copy kwin_wayland into " + copy.parent_path().string();
      return "";
    }
  }
  return copy.string();
}

// A word quoted for KWin's splitting of a command line, which reads quotes as a POSIX
// shell does: in single quotes, a single quote written as '\''.
std::string shellQuoted(const std::string &word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A program's path as KWin reads Exec= (Qt's splitting of a command): in double
// quotes, a quote written as three, a backslash doubled for the file's string.
std::string execLine(const std::string &path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"') {
      quoted += "\"\"\"";
    } else if (c == '\\') {
      quoted += "\\\\";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

void write(const std::filesystem::path &path, const std::string &text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A desktop file that grants the program (an absolute path) the fake input and the
// lock state.
void writeGrant(const std::filesystem::path &file, const std::string &program) {
  write(file, "[Desktop Entry]\nType=Application\nName=inputsynth\nExec=" + execLine(program) +
                  "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_"
                  "kwin_keystate\n");
}

}  // namespace

void Kwin::grant(const std::string &program) const {
  writeGrant(
      std::filesystem::path(folder_) / "home/.local/share/applications/inputsynth-late.desktop",
      std::filesystem::weakly_canonical(program).string());
}

int kwinMajorVersion() {
  static const int major = [] {
    std::string failure;
    std::string folder =
        testproc::freshFolder(INPUTSYNTH_KDE_RUNTIME_ROOT, "kwin-version", failure);
    if (folder.empty()) return 0;
    std::string said = folder + "/version";
    pid_t pid = testproc::spawnLogged(
        {"/usr/bin/dpkg-query", "--showformat=${Version}", "--show", "kwin-wayland"},
        {"PATH=/usr/bin:/bin"}, said);
    int status = 0;
    std::string version;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) std::getline(std::ifstream(said), version);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // Debian's version: EPOCH:MAJOR.MINOR.PATCH-REVISION.
    size_t colon = version.find(':');
    std::string upstream = colon == std::string::npos ? version : version.substr(colon + 1);
    return std::atoi(upstream.c_str());
  }();
  return major;
}

Kwin::Kwin(const KwinSetup &setup) {
  std::string program = kwinCopy(failure_);
  if (program.empty()) return;
  folder_ = testproc::freshFolder(INPUTSYNTH_KDE_RUNTIME_ROOT, "kwin", failure_);
  if (folder_.empty()) return;
  std::filesystem::path home = folder_ + "/home";
  std::filesystem::path config = home / ".config";
  std::filesystem::path data = home / ".local/share";
  runtimeDir_ = folder_ + "/runtime";
  std::filesystem::create_directories(runtimeDir_);
  chmod(runtimeDir_.c_str(), 0700);
  // The screen edge's action at the top left corner pushes the pointer back from it;
  // KWin takes a click with Meta held for itself, to move or resize the window.
  write(config / "kwinrc",
        "[Effect-windowview]\nBorderActivateAll=9\n[MouseBindings]\nCommandAll1=Nothing\n"
        "CommandAll2=Nothing\nCommandAll3=Nothing\nCommandAllWheel=Nothing\n" +
            (setup.edgeBarrier < 0
                 ? std::string()
                 : "[EdgeBarrier]\nEdgeBarrier=" + std::to_string(setup.edgeBarrier) + "\n"));
  // KDE Frameworks 6 knows only the applications that an XDG menu places, and KWin 6
  // finds a grant among those: a Plasma session has Plasma's menu (XDG_MENU_PREFIX
  // plasma-), which places every application of no other menu; this KWin, started
  // without Plasma, gets a menu that places every application.
  write(config / "menus/applications.menu",
        "<Menu>\n  <Name>Applications</Name>\n  <DefaultAppDirs/>\n"
        "  <Include><All/></Include>\n</Menu>\n");
  write(config / "kxkbrc", "[Layout]\nLayoutList=" + setup.layouts + "\nUse=true\n");
  std::vector<std::string> granted = setup.granted;
  if (granted.empty()) granted.push_back(INPUTSYNTH_PATH);
  // KWin compares the absolute path of the program, symlinks resolved.
  for (std::string &path : granted) path = std::filesystem::weakly_canonical(path).string();
  for (size_t i = 0; i < granted.size(); ++i) {
    writeGrant(data / "applications" / ("inputsynth-test-" + std::to_string(i) + ".desktop"),
               granted[i]);
  }
  if (setup.bus && !startBus()) return;
  socket_ = "kwin-test";
  std::vector<std::string> env{
      "XDG_RUNTIME_DIR=" + runtimeDir_,     "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + data.string(),
      "XDG_DATA_DIRS=" + setup.dataDirs,    "PATH=/usr/bin:/bin"};
  if (!busAddress_.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
  std::vector<std::string> argv{program,          "--virtual",
                                "--width",        std::to_string(setup.width),
                                "--height",       std::to_string(setup.height),
                                "--output-count", std::to_string(setup.outputs),
                                "--socket",       socket_};
  // KWin hands its Xwayland's display to the programs it starts: one that says it.
  std::string displayFile = folder_ + "/x-display";
  if (setup.xwayland) {
    std::string script = folder_ + "/say-display";
    write(script, "#!/bin/sh\nprintf '%s\\n' \"$DISPLAY\" > \"$KWIN_TEST_DISPLAY_FILE\"\n");
    chmod(script.c_str(), 0700);
    env.push_back("KWIN_TEST_DISPLAY_FILE=" + displayFile);
    argv.push_back("--xwayland");
    // KWin splits the command it starts as a shell does: the path quoted whole.
    argv.push_back(shellQuoted(script));
  }
  pid_ = testproc::spawnLogged(argv, env, folder_ + "/kwin.log");
  if (pid_ <= 0) {
    failure_ = "kwin_wayland could not be started";
    pid_ = -1;
    return;
  }
  auto limit = std::chrono::steady_clock::now() + kStartLimit;
  std::string socketPath = runtimeDir_ + "/" + socket_;
  while (std::chrono::steady_clock::now() < limit) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      failure_ = "kwin_wayland ended at its start (see " + folder_ + "/kwin.log)";
      return;
    }
    struct stat info {};
    bool served = stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    if (served && setup.xwayland) {
      std::ifstream said(displayFile);
      std::getline(said, xDisplay_);
      served = !xDisplay_.empty();
    }
    if (served) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  failure_ = "kwin_wayland served no socket" + std::string(setup.xwayland ? " and X display" : "") +
             " within 20 s (see " + folder_ + "/kwin.log)";
  stop();
}

// dbus-daemon on a socket in the runtime folder, stopped by its pid.
bool Kwin::startBus() {
  std::string socket = runtimeDir_ + "/bus";
  busAddress_ = testproc::busAddress(socket);
  busPid_ = testproc::spawnLogged(
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress_},
      {"PATH=/usr/bin:/bin"}, folder_ + "/dbus.log");
  auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (busPid_ > 0 && std::chrono::steady_clock::now() < limit) {
    struct stat info {};
    if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  failure_ = "dbus-daemon served no bus (see " + folder_ + "/dbus.log)";
  return false;
}

bool Kwin::switchLayout(unsigned index) const {
  if (busAddress_.empty()) return false;
  std::string reply = folder_ + "/set-layout.txt";
  pid_t pid = testproc::spawnLogged(
      {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.kde.keyboard", "/Layouts",
       "org.kde.KeyboardLayouts.setLayout", "uint32:" + std::to_string(index)},
      {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}, reply);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

Kwin::~Kwin() { stop(); }

std::vector<std::string> Kwin::clientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + socket_,
          "HOME=" + folder_ + "/home", "PATH=/usr/bin:/bin"};
}

void Kwin::enterSession() const {
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
  unsetenv("DISPLAY");
  if (busAddress_.empty()) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  } else {
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
  }
}

namespace {
void end(int &pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  auto limit = std::chrono::steady_clock::now() + kStopLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid = -1;
}
}  // namespace

void Kwin::stop() {
  bool started = pid_ > 0;
  end(pid_);
  end(busPid_);
  // Its folders go with it, once it ran: one that could not start keeps its log.
  if (started && failure_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
}

}  // namespace kdetest
