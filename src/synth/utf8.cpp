// UTF-8 repair by the "maximal subpart" practice of the Unicode Standard (3.9).
#include "synth/utf8.h"

#include <cstdint>
#include <cstring>

namespace synth {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or of its maximal ill-formed subpart
// (at least 1) with `valid` false.
size_t sequenceAt(std::string_view s, size_t at, bool &valid) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  valid = false;
  if (lead < 0x80) {
    valid = true;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;  // a continuation byte or a byte that never starts a sequence
  }
  size_t i = 1;
  for (; i < length; ++i) {
    if (at + i >= s.size()) return i;
    unsigned char b = byte(at + i);
    unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return i;
  }
  valid = true;
  return length;
}

bool isValidUtf8(std::string_view s) {
  for (size_t at = 0; at < s.size();) {
    bool valid = false;
    at += sequenceAt(s, at, valid);
    if (!valid) return false;
  }
  return true;
}

}  // namespace

bool isAscii(std::string_view s) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0x80) != 0) return false;
  }
  return true;
}

std::string_view repairUtf8(std::string_view line, std::string &scratch) {
  if (isAscii(line) || isValidUtf8(line)) return line;
  scratch.clear();
  for (size_t at = 0; at < line.size();) {
    bool valid = false;
    size_t length = sequenceAt(line, at, valid);
    if (valid) {
      scratch.append(line.substr(at, length));
    } else {
      scratch.append(kReplacement);
    }
    at += length;
  }
  return scratch;
}

}  // namespace synth
