// Repair of invalid UTF-8 in command lines: every maximal ill-formed subpart becomes
// U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace channel {

// The line itself when it is valid UTF-8; otherwise its repair, built in `scratch`.
std::string_view repairUtf8(std::string_view line, std::string &scratch);

}  // namespace channel
