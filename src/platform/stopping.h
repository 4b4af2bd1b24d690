// The controller's request to end the process, as work that may take long sees it:
// typed text stops at its next piece, and a deliberate wait ends early.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

// Set once, from a signal handler or a console control thread; never cleared.
inline std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Told when a wait of ours begins (true) and ends (false): the finish's time limit is
// on the display, and must not run out while we wait on purpose. Defined by the
// channel's input (POSIX, Windows), which keeps that limit.
void onDeliberateWait(bool waiting);

// Waits until `until`, or less once a stop is requested. False: the stop cut it short,
// or it had come before.
inline bool waitUnlessStopping(std::chrono::steady_clock::time_point until) {
  // Short slices: a signal does not end a sleep of the standard library.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  onDeliberateWait(true);
  while (!stopping && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kSlice, until - std::chrono::steady_clock::now()));
  }
  onDeliberateWait(false);
  return !stopping;
}

}  // namespace platform
