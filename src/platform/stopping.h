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
// on the display, and must not run out while we wait on purpose. The channel's input
// (POSIX, Windows), which keeps that limit, hands its policy to the desktop it opens.
class WaitPolicy {
 public:
  virtual void deliberateWait(bool waiting) = 0;

 protected:
  ~WaitPolicy() = default;
};

// A deliberate wait for as long as it lives; a null policy has no limit to hold.
class DeliberateWait {
 public:
  explicit DeliberateWait(WaitPolicy *policy) : policy_(policy) {
    if (policy_ != nullptr) policy_->deliberateWait(true);
  }
  ~DeliberateWait() {
    if (policy_ != nullptr) policy_->deliberateWait(false);
  }
  DeliberateWait(const DeliberateWait &) = delete;
  DeliberateWait &operator=(const DeliberateWait &) = delete;

 private:
  WaitPolicy *policy_;
};

// Waits until `until`, or less once a stop is requested. False: the stop cut it short,
// or it had come before.
inline bool waitUnlessStopping(WaitPolicy *policy, std::chrono::steady_clock::time_point until) {
  // Short slices: a signal does not end a sleep of the standard library.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  DeliberateWait deliberate(policy);
  while (!stopping && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kSlice, until - std::chrono::steady_clock::now()));
  }
  return !stopping;
}

}  // namespace platform
