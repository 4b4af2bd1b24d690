// A log writer for the operations alone: it keeps each note for the test to read.
#include "recorded_notes.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/notes.h"

bool diagnostics::logging = false;

namespace notes {

std::vector<std::string> &made() {
  static std::vector<std::string> notes;
  return notes;
}

}  // namespace notes

namespace diagnostics {

void logNotCreated(std::string_view what, std::string_view) { notes::made().emplace_back(what); }

void logNoKey(uint16_t keyCode) { notes::made().push_back("no key " + std::to_string(keyCode)); }

void logDesktop(std::string_view what) { notes::made().emplace_back(what); }

}  // namespace diagnostics
