// The notes that the operations make, kept in memory in place of the log writer.
#pragma once

#include <string>
#include <vector>

namespace notes {

// What each note said: what could not be created, the key with no key, or the
// desktop's finding, in the order they were made.
std::vector<std::string> &made();

}  // namespace notes
