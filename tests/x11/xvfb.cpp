// Xvfb started on a pipe: -displayfd tells the display number it chose once it
// listens, so parallel tests never collide and nothing waits by the clock.
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char **environ;

namespace xtest {

namespace {
constexpr int kDisplayFd = 3;
constexpr auto kStartLimit = std::chrono::seconds(20);
}  // namespace

Xvfb::Xvfb(int width, int height) {
  int pipeFds[2];
  // Close-on-exec so that no other child keeps the pipe open (pipe2 is Linux's alone);
  // the server gets its end through the dup2 below, which clears the flag.
  if (pipe(pipeFds) != 0) {
    failure_ = "no pipe for Xvfb";
    return;
  }
  fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
  fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(kDisplayFd),
                                "-nolisten", "tcp",        "-noreset",
                                "-screen",   "0",          screen};
  std::vector<char *> args;
  for (auto &arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    failure_ = "Xvfb is not installed (make test installs it)";
    return;
  }
  pid_ = pid;

  std::string number;
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (number.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd fd{pipeFds[0], POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
    char buffer[32];
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;  // Xvfb ended without taking a display
    number.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  if (number.find('\n') == std::string::npos) {
    stop();
    failure_ = "Xvfb did not start";
    return;
  }
  // Appended in place: GCC 12 at -O3 takes `":" + substr` for an overlapping copy.
  display_.assign(1, ':').append(number, 0, number.find('\n'));
}

Xvfb::~Xvfb() { stop(); }

void Xvfb::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace xtest
