// A child process whose standard descriptors the test chooses, closed ones included,
// for the tests of how a process starts and ends whatever it was given.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "wait.h"

extern char **environ;

namespace child {

// A pipe whose ends no child inherits unless it is given them (pipe2 is not on macOS).
inline bool closeOnExecPipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
}

// A child whose standard descriptors are as the row says: -1 closed, else that fd.
struct Child {
  pid_t pid = -1;
  int status = 0;
  // Waits for the end, `seconds` at most; then ends the child and says false.
  bool wait(int seconds = 10) {
    if (testproc::waitUntil([this] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
      return true;
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
};

inline Child spawnWith(std::vector<std::string> argv, std::array<int, 3> fds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) {
    int given = fds[static_cast<size_t>(fd)];
    if (given < 0) {
      posix_spawn_file_actions_addclose(&actions, fd);
    } else if (given != fd) {
      posix_spawn_file_actions_adddup2(&actions, given, fd);
    }
  }
  std::vector<char *> args;
  for (auto &arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  // A broken pipe acts on the child as on a program started from a shell, whatever the
  // test itself ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  Child child;
  if (posix_spawn(&child.pid, args[0], &actions, &attributes, args.data(), environ) != 0) {
    child.pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// A controller's view of a child: commands on a pipe, replies on a pipe, standard
// error in a file; every wait bounded, so that a child that hangs fails the test
// instead of holding it.
class Controlled {
 public:
  Controlled(std::vector<std::string> argv, const std::string &errPath) : errPath_(errPath) {
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (!closeOnExecPipe(in) || !closeOnExecPipe(out)) return;
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    child_ = spawnWith(std::move(argv), {in[0], out[1], err});
    close(in[0]);
    close(out[1]);
    close(err);
    in_ = in[1];
    out_ = out[0];
  }
  ~Controlled() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (child_.pid > 0 && !ended_) {
      kill(child_.pid, SIGKILL);
      waitpid(child_.pid, &child_.status, 0);
    }
    unlink(errPath_.c_str());
  }
  Controlled(const Controlled &) = delete;
  Controlled &operator=(const Controlled &) = delete;

  pid_t pid() const { return child_.pid; }
  void write(const std::string &bytes) {
    for (size_t done = 0; in_ >= 0 && done < bytes.size();) {
      ssize_t wrote = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) return;
      done += static_cast<size_t>(wrote);
    }
  }
  void closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // One reply line, waiting `seconds` at most; empty when none came.
  std::string readLine(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      size_t lf = pending_.find('\n');
      if (lf != std::string::npos) {
        std::string line = pending_.substr(0, lf);
        pending_.erase(0, lf + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd readable{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return {};
      char buffer[4096];
      ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) return {};
      pending_.append(buffer, static_cast<size_t>(got));
    }
  }
  void signal(int number) { kill(child_.pid, number); }
  // Whether the child ended within `seconds`; it is killed if not.
  bool wait(int seconds) {
    if (ended_) return true;
    bool inTime = child_.wait(seconds);
    ended_ = true;  // reaped, in time or after the kill
    return inTime;
  }
  // Whether the child has ended by now; it is reaped if so.
  bool ended() {
    if (!ended_ && waitpid(child_.pid, &child_.status, WNOHANG) == child_.pid) ended_ = true;
    return ended_;
  }
  bool exited() const { return WIFEXITED(child_.status); }
  // The exit status, or the signal that ended the child.
  int status() const {
    return WIFEXITED(child_.status) ? WEXITSTATUS(child_.status) : WTERMSIG(child_.status);
  }
  std::string err() const {
    std::string content;
    if (FILE *file = std::fopen(errPath_.c_str(), "r")) {
      char buffer[4096];
      while (size_t got = std::fread(buffer, 1, sizeof buffer, file)) content.append(buffer, got);
      std::fclose(file);
    }
    return content;
  }

 private:
  Child child_;
  int in_ = -1, out_ = -1;
  std::string errPath_;
  std::string pending_;
  bool ended_ = false;
};

}  // namespace child
