// A test on the Wine desktop: the observer started and focused, inputsynth.exe driven
// over its pipes, and what the observer logged read back line by line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "process/process.h"
#include "windows/wine/wine.h"

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // inputsynth.exe, started; its "ready" line is read into `ready_`.
  std::unique_ptr<testproc::Process> startInputsynth();
  // Writes the lines and a "chk", and waits for its reply: everything before it has
  // been injected then.
  void send(testproc::Process &inputsynth, const std::vector<std::string> &lines);
  // Runs inputsynth.exe on the lines until the end of its input; true when it exited 0.
  bool drive(const std::vector<std::string> &lines);

  // Observer lines, read until `done` holds for all read so far or `seconds` pass.
  const std::vector<std::string> &watch(const std::function<bool()> &done, double seconds = 10);
  // Whether the observer logged these lines in this order (others may come between),
  // waiting for them as long as `seconds`.
  ::testing::AssertionResult sawInOrder(const std::vector<std::string> &expected,
                                        double seconds = 10);
  // The observer's "held" answer: the virtual keys that the system holds down.
  std::string held();

  std::vector<std::string> seen_;  // every observer line, in order
  std::string ready_;
  // The observer's arguments: {"chars"} watches characters alone, without the hooks
  // that slow down every event of the desktop.
  std::vector<std::string> observerArguments_;

 private:
  std::unique_ptr<testproc::Process> observer_;
};
