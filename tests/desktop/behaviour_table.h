// The behaviour that every real desktop must show: rows of commands and what the
// observer must see of them, run by each desktop's suite through its own observer.
//
// A suite runs the table with its desktop (desktop.h's startDesktop) and one line:
//   INSTANTIATE_TEST_SUITE_P(X11, DesktopBehaviour,
//                            ::testing::ValuesIn(desktoptest::behaviourRows()),
//                            desktoptest::rowName);
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"

namespace desktoptest {

// What a step must show: the look after its "chk" (its `seen` is what came of the
// step alone) and the characters that the step typed.
using Check = std::function<void(const Look &look, const std::string &typed)>;

struct Step {
  std::string lines;  // commands, each with its line feed; a "chk" follows them
  Check check;
  // The bytes of text that the step types: a desktop may hand characters on after
  // the answer, so the table looks again until they have come, within a limit.
  size_t typedBytes = 0;
  // Where the step leaves the pointer, when that is its point: a desktop may hand the
  // last motion on late, so the table looks again until it has come, within a limit.
  std::optional<std::pair<double, double>> pointerAt = std::nullopt;
};

// How inputsynth ends after the steps: its input closed, or the controller's stop
// signal with the input still open.
enum class Ending { endOfInput, stopSignal };

struct Row {
  const char *name;
  std::function<std::vector<Step>(const Profile &)> steps;
  Ending ending = Ending::endOfInput;
  Check afterEnd = nullptr;  // what the observer saw once inputsynth ended (`typed` is empty)
};

const std::vector<Row> &behaviourRows();
void PrintTo(const Row &row, std::ostream *out);
std::string rowName(const ::testing::TestParamInfo<Row> &info);

class DesktopBehaviour : public ::testing::TestWithParam<Row> {};

}  // namespace desktoptest
