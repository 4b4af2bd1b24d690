// A private X server for the tests: Xvfb on a display number it picks itself, stopped
// by its pid.
#pragma once

#include <string>

namespace xtest {

class Xvfb {
 public:
  // Starts Xvfb with one screen of that size and waits until it takes clients.
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb &) = delete;
  Xvfb &operator=(const Xvfb &) = delete;

  bool running() const { return pid_ > 0; }
  // For a test that stops and continues the server (SIGSTOP, SIGCONT).
  int pid() const { return pid_; }
  // Why it is not running, for a test that must skip.
  const std::string &failure() const { return failure_; }
  // The display name, ":N".
  const std::string &display() const { return display_; }
  void stop();

 private:
  int pid_ = -1;
  std::string display_;
  std::string failure_;
};

}  // namespace xtest
