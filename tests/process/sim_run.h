// inputsynth-sim runs for the process tests: the trace in a file of its own.
#pragma once

#include <string>
#include <vector>

#include "process.h"

namespace testproc {

struct SimRun {
  Outcome outcome;
  std::vector<std::string> replies;  // standard output, a line each
  std::vector<std::string> trace;    // the trace, a line each
};

// Runs inputsynth-sim with the options and the input, its trace written to a file.
SimRun runSim(const std::vector<std::string> &options, const std::string &input);

std::vector<std::string> splitLines(const std::string &text);
std::string tracePath();
std::string readFile(const std::string &path);

}  // namespace testproc
