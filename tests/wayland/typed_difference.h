// Where a typed text first differs from the expected one, for the failure of a long text.
#pragma once

#include <string>

namespace wltest {

// Empty when they are the same; else the byte where they part, with what follows
// there in each.
inline std::string difference(const std::string &typed, const std::string &expected) {
  if (typed == expected) return "";
  size_t at = 0;
  while (at < typed.size() && at < expected.size() && typed[at] == expected[at]) ++at;
  // Back to the start of the character.
  while (at > 0 && (static_cast<unsigned char>(expected[at]) & 0xC0) == 0x80) --at;
  return "differs at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + " (" +
         std::to_string(typed.size()) + " typed): typed \"" + typed.substr(at, 60) +
         "\", expected \"" + expected.substr(at, 60) + "\"";
}

}  // namespace wltest
