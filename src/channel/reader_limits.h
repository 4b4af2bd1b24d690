// The limits of the JSON reader that are ours to decide, checked before the parser
// sees a line, so that every version of the parser drops the same lines.
#pragma once

#include <string_view>

namespace channel {

// A byte-order mark (U+FEFF in UTF-8) as the line's first bytes: the line is dropped,
// although some parsers would skip it.
bool startsWithByteOrderMark(std::string_view line);

// An integer literal (no fraction, no exponent) outside [-2^63, 2^64), outside any
// string: the line is dropped, whatever the parser would make of the number.
bool holdsIntegerBeyondRange(std::string_view line);

}  // namespace channel
