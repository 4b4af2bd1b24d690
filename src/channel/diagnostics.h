// Diagnostics for controller authors (--log): one human-readable line on standard
// error for every dropped line, defaulted member and event that could not be created
// or posted, and for a desktop that cannot be reached.
#pragma once

#include <cstdint>
#include <string_view>

#include "channel/command.h"

namespace channel {

// Off unless the command line asks; while off, nothing is written to standard error.
extern bool logging;
// The name that starts every diagnostic line.
extern std::string_view logProgram;
// The number of the input line being carried out, counted from 1; 0 before the first.
extern uint64_t inputLine;
// The code of that line's command, once known.
extern std::string_view inputCode;
// Set once the input has ended: what happens then is the final release.
extern bool inputEnded;

// What a command does when a member it reads does not qualify.
struct Fallback {
  std::string_view member;
  std::string_view wanted;   // what qualifies, e.g. "a number"
  std::string_view instead;  // what the command does without it
};

// The writers; callers go through the note* functions below, which test the flag.
void logDropped(std::string_view line, std::string_view why);
void logUnusable(const Command &command, const Fallback &fallback);
void logNotCreated(std::string_view what, std::string_view instead);
void logNoKey(uint16_t keyCode);
void logDesktop(std::string_view what);

inline void noteDropped(std::string_view line, std::string_view why) {
  if (logging) logDropped(line, why);
}
// A member that a command reads did not qualify (absent, or not what it wants).
// The fallback is a constant of the caller's, so that the call costs the way
// through a good command nothing but the test of the flag.
inline void noteUnusable(const Command &command, const Fallback &fallback) {
  if (logging) logUnusable(command, fallback);
}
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

}  // namespace channel
