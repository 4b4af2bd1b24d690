// What the input operations and the desktops have to say for --log, stated without
// knowing who writes it: the command layer's log writer, which knows the input line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace diagnostics {

// Off unless the command line asks; while off, nothing is written to standard error.
extern bool logging;

// The writers, supplied by whoever links the log; callers go through the note*
// functions below, which test the flag.
void logNotCreated(std::string_view what, std::string_view instead);
void logNoKey(uint16_t keyCode);
void logDesktop(std::string_view what);

// The platform returned null for something the command needed.
inline void noteNotCreated(std::string_view what, std::string_view instead) {
  if (logging) logNotCreated(what, instead);
}
// The desktop has no key for this key code (Fn on a PC keyboard): nothing was posted.
inline void noteNoKey(uint16_t keyCode) {
  if (logging) logNoKey(keyCode);
}
// What the desktop found when it was opened, e.g. why "accessibility" is false.
inline void noteDesktop(std::string_view what) {
  if (logging) logDesktop(what);
}

}  // namespace diagnostics
