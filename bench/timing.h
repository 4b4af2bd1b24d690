// Whole-process timing for the benchmark report: runs a program with its standard
// input and output on files, and the medians of many such runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Run {
  double seconds = 0;     // wall time from spawn to reaped exit
  double cpuSeconds = 0;  // user and system time of the child
  bool ok = false;        // exited with status 0
};

// Runs argv[0] (found on PATH when it has no slash) with standard input from
// `input`, standard output to `output` (both paths), standard error inherited.
// `env` entries of the form NAME=VALUE are added to this process's environment.
Run timeRun(const std::vector<std::string> &argv, const std::string &input,
            const std::string &output, const std::vector<std::string> &env = {});

double median(std::vector<double> values);

// Whether PATH has an executable of this name.
bool onPath(const std::string &program);

// 1234567 as "1,234,567".
std::string grouped(double value);

// The actions that the desktops' rows replay: 70% moves within width x height, 15%
// clicks, 15% key strokes, one command a line; the same stream every time.
void writeActions(const std::string &path, uint64_t actions, int width, int height);

}  // namespace bench
