// Bounded waits of the tests on the thing they wait for (a process's state, a pipe, an
// observer's report), looked at again and again up to a limit, instead of a pause that
// hopes it has come.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace testproc {

// Whether `done` came true within `seconds`.
template <typename Done>
bool waitUntil(Done done, double seconds = 10) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The pace of the looking, so that it does not take a core from what it waits for.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The bytes written into a pipe that its reader has not taken yet; either end tells
// on Linux, and elsewhere the write end may say 0.
inline int unreadBytes(int pipeEnd) {
  int bytes = 0;
  return ioctl(pipeEnd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

// Where in the kernel the process waits now ("pipe_write", "hrtimer_nanosleep", ...; "0"
// while it runs), as Linux tells in /proc; nothing where it is not told.
inline std::optional<std::string> waitChannel(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/wchan");
  std::string channel;
  if (!(file >> channel)) return std::nullopt;
  return channel;
}

// Waits until the process is blocked writing into a full pipe, `seconds` at most; false
// if it never was. Where the system does not tell, a pause that is long enough on an
// idle machine stands in for the wait.
inline bool waitBlockedOnAPipe(pid_t pid, double seconds = 10) {
  if (!waitChannel(pid)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  }
  return waitUntil(
      [pid] { return waitChannel(pid).value_or("").find("pipe_write") != std::string::npos; },
      seconds);
}

}  // namespace testproc
