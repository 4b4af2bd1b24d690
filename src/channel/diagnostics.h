// Diagnostics for controller authors (--log): one human-readable line on standard
// error for every dropped line, defaulted member and event that could not be created
// or posted, and for a desktop that cannot be reached.
#pragma once

#include <cstdint>
#include <string_view>

#include "channel/command.h"
#include "diagnostics/notes.h"

namespace channel {

// The sink of the operations' and desktops' notes (diagnostics/notes.h): this log
// writer while --log is on, else none.
diagnostics::Notes *notes();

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

inline void noteDropped(std::string_view line, std::string_view why) {
  if (logging) logDropped(line, why);
}
// A member that a command reads did not qualify (absent, or not what it wants).
// The fallback is a constant of the caller's, so that the call costs the way
// through a good command nothing but the test of the flag.
inline void noteUnusable(const Command &command, const Fallback &fallback) {
  if (logging) logUnusable(command, fallback);
}

}  // namespace channel
