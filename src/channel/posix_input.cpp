// The command loop's input on POSIX: pselect with the termination signals open only
// while it waits, so that their handler runs between commands.
#include <sys/select.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "channel/input.h"

namespace channel {

namespace {

volatile std::sig_atomic_t terminatingSignal = 0;

void recordSignal(int signal) { terminatingSignal = signal; }

constexpr std::array kTerminationSignals{SIGTERM, SIGINT, SIGHUP};

// The signal mask during the wait for input.
sigset_t waitingMask;

// Termination signals are blocked except while the loop waits for input, so their
// handler runs only between commands; the wait is then interrupted (no SA_RESTART).
// A signal that was ignored when the process started stays ignored.
sigset_t catchTerminationSignals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : kTerminationSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
    sigaddset(&blocked, signal);
  }
  sigset_t waiting;
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  // The mask during the wait: the one the process had before, with the caught
  // signals open even if it inherited them blocked.
  for (int signal : kTerminationSignals) {
    if (sigismember(&blocked, signal) == 1) sigdelset(&waiting, signal);
  }
  return waiting;
}

// A caught termination signal that is pending, blocked; 0 when there is none.
int pendingTerminationSignal() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (int signal : kTerminationSignals) {
    if (sigismember(&pending, signal) == 1) return signal;
  }
  return 0;
}

// Waits for input with the termination signals open. False when one arrived.
bool waitForInput(int fd) {
  while (terminatingSignal == 0) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    int ready = pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &waitingMask);
    if (ready < 0 && errno == EINTR) continue;
    // Ready, or an error for read() to report. A signal that came together with the
    // input was not handled: pselect reported the input and blocked the signal again.
    terminatingSignal = pendingTerminationSignal();
    return terminatingSignal == 0;
  }
  return false;
}

}  // namespace

void prepareOutput() { std::setvbuf(stdout, nullptr, _IOLBF, 0); }

void catchTermination() {
  // A reply written after the controller closed its end must not end the process
  // with buttons or keys still held.
  std::signal(SIGPIPE, SIG_IGN);
  waitingMask = catchTerminationSignals();
}

size_t readInput(int fd, char *buffer, size_t size) {
  for (;;) {
    if (!waitForInput(fd)) return 0;
    ssize_t got = read(fd, buffer, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;  // not the end of input
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

bool terminationRequested() {
  // A signal that came just before the end of input also counts.
  if (terminatingSignal == 0) terminatingSignal = pendingTerminationSignal();
  return terminatingSignal != 0;
}

// Ends the process as the signal would have ended it.
void endByTermination() {
  int signal = terminatingSignal;
  std::fflush(stdout);
  std::signal(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal);
  _exit(128 + signal);
}

}  // namespace channel
