// Doubles in their shortest round-trip form, byte for byte as the plain std::to_chars
// writes them, without needing it (macOS has it only from 13.3).
#pragma once

#include <string>

namespace json {

// A finite value: the fewest significant digits that read back as the same double
// (the nearest such digits where there is a choice), in fixed notation or with an
// exponent ("1e+06", "1.5e-07"), whichever is shorter, fixed on a tie; a whole value
// in fixed notation is written exactly. Negative zero is "-0".
void appendNumber(std::string &out, double value);

}  // namespace json
