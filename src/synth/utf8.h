// Repair of invalid UTF-8: every maximal ill-formed subpart becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace synth {

// Command text is nearly always ASCII: a look for a high bit, eight bytes at a time.
bool isAscii(std::string_view s);

// The text itself when it is valid UTF-8; otherwise its repair, built in `scratch`.
std::string_view repairUtf8(std::string_view text, std::string &scratch);

}  // namespace synth
