// A real Wayland client for the tests: foot, a terminal whose shell writes what is
// typed into it, byte for byte, to a file.
#pragma once

#include <cstddef>
#include <string>

#include "sway.h"

namespace wltest {

class Terminal {
 public:
  // Starts foot on the compositor with a shell that takes `bytes` bytes of raw input
  // and ends; returns once foot's window has the keyboard focus.
  Terminal(const Sway &sway, size_t bytes);
  ~Terminal();
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  bool running() const { return pid_ > 0; }
  const std::string &failure() const { return failure_; }
  // Waits at most `seconds` for all the bytes, and returns what arrived.
  std::string typed(double seconds);

 private:
  int pid_ = -1;
  std::string output_;
  std::string failure_;
};

}  // namespace wltest
