// The notes that the operations make, kept in memory in place of the log writer.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/notes.h"

namespace notes {

// What each note said: what could not be created, the key with no key, or the
// desktop's finding, in the order they were made.
std::vector<std::string> &made();

// The sink that keeps them there.
diagnostics::Notes &recorder();

}  // namespace notes
