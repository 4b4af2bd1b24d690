// Notice of changes to the monitors: what was read of them serves until the system
// announces a change, instead of being asked for again at every event.
#pragma once

#include <cstdint>

namespace platform::windows {

// Starts listening, once: a hidden window on a thread of its own receives the
// system's WM_DISPLAYCHANGE.
void watchDisplayChanges();

// A number that changes whenever the monitors changed since it was last read.
uint64_t displayGeneration();

}  // namespace platform::windows
