// The byte-order mark and the integer range of the JSON reader, read off the bytes.
#include "channel/reader_limits.h"

#include <cstddef>

namespace channel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The ends of the range, as digits: -2^63 is the least, 2^64 - 1 the greatest.
constexpr std::string_view kLeastMagnitude = "9223372036854775808";
constexpr std::string_view kGreatest = "18446744073709551615";

// Fewer digits than this always lie in the range.
constexpr size_t kShortestBeyond = kLeastMagnitude.size();

// Digits compared as numbers: a longer run (JSON allows no leading zero) is greater.
bool greater(std::string_view digits, std::string_view limit) {
  if (digits.size() != limit.size()) return digits.size() > limit.size();
  return digits > limit;
}

// Whether some run of `length` digits or more is in the line. Such a run covers a
// position length-1, 2*length-1, ..., so only those are probed: most lines cost a
// byte or two.
bool hasDigitRun(std::string_view line, size_t length) {
  for (size_t probe = length - 1; probe < line.size(); probe += length) {
    if (!isDigit(line[probe])) continue;
    size_t first = probe, last = probe;
    while (first > 0 && isDigit(line[first - 1])) --first;
    while (last + 1 < line.size() && isDigit(line[last + 1])) ++last;
    if (last - first + 1 >= length) return true;
  }
  return false;
}

bool isNumberByte(char c) {
  return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

}  // namespace

bool startsWithByteOrderMark(std::string_view line) { return line.starts_with("\xEF\xBB\xBF"); }

bool holdsIntegerBeyondRange(std::string_view line) {
  if (!hasDigitRun(line, kShortestBeyond)) return false;
  // The tokens outside strings, as JSON has them; in a line that is not JSON the
  // parser refuses it anyway, so what this finds there does not matter.
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\') ++i;  // the escaped byte, a quote perhaps
      }
      ++i;
    } else if (c == '-' || isDigit(c)) {
      bool negative = c == '-';
      size_t first = i + (negative ? 1 : 0), end = first;
      while (end < line.size() && isDigit(line[end])) ++end;
      bool integer = end == line.size() || !isNumberByte(line[end]);
      std::string_view digits = line.substr(first, end - first);
      if (integer && greater(digits, negative ? kLeastMagnitude : kGreatest)) return true;
      for (i = end; i < line.size() && isNumberByte(line[i]);) ++i;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace channel
