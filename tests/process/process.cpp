// Child processes on pipes for the process tests.
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "wait.h"

extern char **environ;

namespace testproc {

namespace {
void readAvailable(int fd, std::string &into) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      continue;
    }
    return;
  }
}
}  // namespace

Process::Process(std::vector<std::string> argv) {
  ::signal(SIGPIPE, SIG_IGN);
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<char *> args;
  for (auto &arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
  // A child that a test starts later (an observer) must not hold our end of the input,
  // or the end of input never comes.
  for (int fd : {in_, out_, err_}) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
}

void Process::write(const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
    poll(fds, 3, 1000);
    readAvailable(out_, outBuffer_);
    readAvailable(err_, errBuffer_);
    if (fds[0].revents & (POLLERR | POLLHUP)) return;
    if (fds[0].revents & POLLOUT) {
      ssize_t wrote = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (wrote < 0) return;
      done += static_cast<size_t>(wrote);
    }
  }
}

bool Process::inputTaken(double seconds) {
  return waitUntil([this] { return in_ < 0 || unreadBytes(in_) == 0; }, seconds);
}

void Process::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Process::closeOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

std::string Process::readLine(double seconds, bool &ok) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    size_t lf = outBuffer_.find('\n');
    if (lf != std::string::npos) {
      std::string line = outBuffer_.substr(0, lf);
      outBuffer_.erase(0, lf + 1);
      ok = true;
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd fds[1] = {{out_, POLLIN, 0}};
    poll(fds, 1, static_cast<int>(left));
    readAvailable(out_, outBuffer_);
  }
  ok = false;
  return {};
}

void Process::signal(int number) { kill(pid_, number); }

Outcome Process::finish() {
  closeInput();
  Outcome outcome;
  int status = 0;
  for (;;) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    poll(fds, 2, 100);
    readAvailable(out_, outBuffer_);
    readAvailable(err_, errBuffer_);
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
  }
  readAvailable(out_, outBuffer_);
  readAvailable(err_, errBuffer_);
  if (out_ >= 0) close(out_);
  close(err_);
  pid_ = -1;
  outcome.out = outBuffer_;
  outcome.err = errBuffer_;
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

Outcome run(const std::vector<std::string> &argv, const std::string &input) {
  Process process(argv);
  process.write(input);
  return process.finish();
}

}  // namespace testproc
