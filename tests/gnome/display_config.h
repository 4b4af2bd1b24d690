// The private compositor's monitors as the tests rearrange them, over its DisplayConfig
// interface on the session bus, and its process, which a test may pause.
#pragma once

#include <sys/types.h>

#include <string>

namespace gnometest {

// Puts logical monitor `index` (in the compositor's order: left to right as started)
// at (x, y), the others where they are, for this run of the compositor only; false
// with the reason in `why` when the compositor refused.
bool moveMonitor(const std::string &busAddress, size_t index, int x, int y, std::string &why);

// The process of the compositor on the bus; -1 where there is none.
pid_t compositorPid(const std::string &busAddress);

}  // namespace gnometest
