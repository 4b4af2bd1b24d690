// The observer tells a point by where its window is, and the compositor puts a window
// in place on its monitor some time after it is up: a test starts on windows in place
// once a move to a point of each monitor is seen exactly there.
#pragma once

#include <string>
#include <vector>

#include "../process/process.h"
#include "mutter.h"
#include "observer.h"

namespace gnometest {

// A monitor where the layout has it.
struct Placed {
  double x, y, width, height;
};

// Moves the pointer to the middle of each monitor in turn until the observer sees it
// there, within `seconds` a monitor. The moves need no reply, so inputsynth's first
// line is still the first one read. Returns what failed, or nothing; (x, y) is the
// last point put.
std::string settle(Observer &observer, testproc::Process &inputsynth,
                   const std::vector<Placed> &monitors, double seconds, double &x, double &y);
// The same for monitors as mutter lays them out at its start: left to right, tops
// aligned.
std::string settle(Observer &observer, testproc::Process &inputsynth,
                   const std::vector<MonitorSize> &monitors, double seconds, double &x, double &y);

}  // namespace gnometest
