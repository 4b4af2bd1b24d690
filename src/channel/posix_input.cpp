// The command loop's input on POSIX: pselect with the termination signals blocked
// only around the wait, so that no signal is lost between the test and the wait; a
// signal during a command stops the process at the next line or piece of text, and
// an interval timer bounds the end.
#include <fcntl.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "channel/diagnostics.h"
#include "channel/input.h"
#include "platform/stopping.h"

namespace channel {

namespace {

constexpr std::array kTerminationSignals{SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t terminatingSignal = 0;

// The caught termination signals, blocked only around the wait for input.
sigset_t caught;
// Those and the limit's own signal: blocked while the limit is changed.
sigset_t caughtAndLimit;

// The time limit: armed when a stop is requested or the input ends; while a wait of
// our own runs it is held, and armed anew for its whole length after.
volatile std::sig_atomic_t limitMs = 0;  // 0: no limit armed
volatile std::sig_atomic_t limitHeld = 0;

// The --log lines of a limit that ran out, made before: a signal handler cannot.
std::string stopLimitLine;
std::string endLimitLine;

void setTimer(long ms) {
  itimerval timer{};
  timer.it_value.tv_sec = ms / 1000;
  timer.it_value.tv_usec = (ms % 1000) * 1000;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void arm(long ms) {
  limitMs = static_cast<std::sig_atomic_t>(ms);
  limitHeld = 0;
  setTimer(ms);
}

// Ends the process by `signal` as its default action would, not by a handler of ours.
[[noreturn]] void dieBy(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void onTermination(int signal) {
  // The second request: the controller will not wait for the release.
  if (platform::stopping) dieBy(signal);
  terminatingSignal = signal;
  platform::stopping = true;
  arm(kStopLimit.count());
}

// The desktop did not answer within the limit: say so, and leave it behind.
void onLimit(int) {
  if (limitMs == 0 || limitHeld != 0) return;
  if (logging) {
    const std::string &line = terminatingSignal != 0 ? stopLimitLine : endLimitLine;
    ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
  }
  if (terminatingSignal != 0) dieBy(terminatingSignal);
  _exit(kDesktopSilentStatus);
}

// A wait of our own neither counts against the limit nor is cut short by it.
void holdLimit(bool waiting) {
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &caughtAndLimit, &previous);
  // After a stop request the limit runs on: the wait ends at once anyway.
  if (limitMs != 0 && !platform::stopping) {
    if (waiting) {
      limitHeld = 1;
      setTimer(0);
    } else {
      arm(limitMs);
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// A wait during the desktop's start-up, before any limit is armed, holds nothing.
class HoldTheLimit final : public platform::WaitPolicy {
 public:
  void deliberateWait(bool waiting) override { holdLimit(waiting); }
};

HoldTheLimit holdTheLimit;

std::string limitLine(const char *phase, std::chrono::milliseconds limit) {
  return std::string(logProgram) + ": " + phase + ": the desktop did not answer within " +
         std::to_string(limit.count()) + " ms; exiting without it\n";
}

// Waits for input with the termination signals open. False when a stop was requested.
bool waitForInput(int fd) {
  sigset_t open;
  sigprocmask(SIG_BLOCK, &caught, &open);
  while (!platform::stopping) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    int ready = pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &open);
    if (ready >= 0 || errno != EINTR) break;
  }
  // A signal that came with the input is handled here, as the mask opens.
  sigprocmask(SIG_SETMASK, &open, nullptr);
  return !platform::stopping;
}

}  // namespace

void prepareProcess() {
  // open() takes the lowest free number: each closed standard one in turn.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) close(null);  // something else took the number
    }
  }
  // A reply written after the controller closed its end must not end the process
  // with buttons or keys still held, nor before it has begun.
  std::signal(SIGPIPE, SIG_IGN);
}

void prepareOutput() { std::setvbuf(stdout, nullptr, _IOLBF, 0); }

void catchTermination() {
  stopLimitLine = limitLine("stop", kStopLimit);
  endLimitLine = limitLine("final release", kEndLimit);
  struct sigaction limit {};
  limit.sa_handler = onLimit;
  sigemptyset(&limit.sa_mask);
  limit.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &limit, nullptr);

  // A signal that was ignored when the process started stays ignored.
  sigemptyset(&caught);
  for (int signal : kTerminationSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    sigaddset(&caught, signal);
  }
  caughtAndLimit = caught;
  sigaddset(&caughtAndLimit, SIGALRM);
  for (int signal : kTerminationSignals) {
    if (sigismember(&caught, signal) != 1) continue;
    struct sigaction action {};
    action.sa_handler = onTermination;
    // While one is handled the others wait: a second request is seen as the second.
    action.sa_mask = caughtAndLimit;
    // The desktop's own reads and writes go on through a signal.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
  // Open even if the controller started the process with them blocked.
  sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

size_t readInput(int fd, char *buffer, size_t size) {
  for (;;) {
    if (!waitForInput(fd)) return 0;
    ssize_t got = read(fd, buffer, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;  // not the end of input
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

bool terminationRequested() { return platform::stopping; }

void limitTheEnd() {
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &caughtAndLimit, &previous);
  if (!platform::stopping) arm(kEndLimit.count());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

platform::WaitPolicy &waitPolicy() { return holdTheLimit; }

void endByTermination() {
  setTimer(0);
  std::fflush(stdout);
  dieBy(terminatingSignal);
}

}  // namespace channel
