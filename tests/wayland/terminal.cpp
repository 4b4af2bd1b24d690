// foot with a shell in raw mode: no echo, no line editing, a carriage return kept as
// it came, so the file holds exactly the bytes that foot wrote for the keys.
#include "terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char **environ;

namespace wltest {

namespace {
constexpr const char *kAppId = "inputsynth-terminal";
constexpr auto kFocusLimit = std::chrono::seconds(20);
}  // namespace

Terminal::Terminal(const Sway &sway, size_t bytes) {
  output_ = sway.runtimeDir() + "/typed";
  std::string ready = sway.runtimeDir() + "/terminal-ready";
  // The paths reach the shell as its arguments, never inside its text.
  const char *script = R"(stty raw -echo && : > "$1" && head -c "$2" > "$3")";
  std::vector<std::string> argv{"foot", "--app-id", kAppId, "--",  "sh",
                                "-c",   script,     "sh",   ready, std::to_string(bytes),
                                output_};
  std::vector<char *> args;
  for (auto &arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin",
                               "HOME=" + sway.runtimeDir(),
                               "XDG_RUNTIME_DIR=" + sway.runtimeDir(),
                               "WAYLAND_DISPLAY=" + sway.socket(),
                               "LANG=C.UTF-8",
                               "TERM=xterm"};
  std::vector<char *> vars;
  for (auto &var : env) vars.push_back(var.data());
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string log = sway.runtimeDir() + "/terminal-log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, "foot", &actions, nullptr, args.data(), vars.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    failure_ = "foot is not installed (make test installs it)";
    return;
  }
  pid_ = pid;
  // The shell is ready to read, and the window is there and focused: sway's focus
  // command succeeds only once a window of that app id exists.
  std::string focus = "'[app_id=\"" + std::string(kAppId) + "\"] focus'";
  auto deadline = std::chrono::steady_clock::now() + kFocusLimit;
  bool focused = false;
  while (!focused && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      failure_ = "foot ended at start (its log: " + log + ")";
      return;
    }
    focused = access(ready.c_str(), F_OK) == 0 &&
              sway.command(focus).find("\"success\": true") != std::string::npos;
    if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!focused) failure_ = "foot's window did not appear (its log: " + log + ")";
}

Terminal::~Terminal() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string Terminal::typed(double seconds) {
  // foot ends when its shell has read everything.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::ifstream in(output_, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace wltest
