// Start-up and the read loop: lines from standard input, each carried out in turn.
#include "channel/loop.h"

#include <sys/select.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "channel/decode.h"
#include "channel/diagnostics.h"
#include "channel/dispatch.h"
#include "channel/framing.h"
#include "channel/say.h"
#include "synth/release.h"
#include "synth/state.h"

namespace channel {

void (*atEnd)() = nullptr;

namespace {

volatile std::sig_atomic_t terminatingSignal = 0;

void recordSignal(int signal) { terminatingSignal = signal; }

constexpr std::array kTerminationSignals{SIGTERM, SIGINT, SIGHUP};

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

// Ends the process as the signal would have ended it.
[[noreturn]] void dieBy(int signal) {
  std::fflush(stdout);
  std::signal(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal);
  _exit(128 + signal);
}

// Waits for input with the termination signals open. False when one arrived.
bool waitForInput(int fd, const sigset_t &waitingMask) {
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

void startUp() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  synth::state.source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
  if (synth::state.source == nullptr) noteNotCreated("the event source", "events made without one");
  synth::setStartingValues();
  const void *keys[] = {kAXTrustedCheckOptionPrompt};
  const void *values[] = {kCFBooleanTrue};
  synth::state.opts = CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks);
  synth::state.trusted = AXIsProcessTrustedWithOptions(synth::state.opts) != 0;
  say({{"t", "ready"}, {"accessibility", synth::state.trusted}});
}

int serve(int inputFd) {
  // A reply written after the controller closed its end must not end the process
  // with buttons or keys still held.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t waitingMask = catchTerminationSignals();

  Decoder decoder;
  LineFramer framer;
  auto onLine = [&](std::string_view line) { serveLine(decoder, line); };
  static std::array<char, 64 * 1024> buffer;
  for (;;) {
    if (!waitForInput(inputFd, waitingMask)) break;
    ssize_t got = read(inputFd, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;  // not the end of input
    if (got <= 0) break;
    framer.feed(buffer.data(), static_cast<size_t>(got), onLine);
  }
  // A signal that came just before the end of input also counts.
  if (terminatingSignal == 0) terminatingSignal = pendingTerminationSignal();
  if (terminatingSignal == 0) framer.finish(onLine);
  inputEnded = true;
  synth::reset();
  if (atEnd != nullptr) atEnd();
  if (terminatingSignal != 0) dieBy(terminatingSignal);
  return 0;
}

}  // namespace channel
