// The characters of a UTF-8 text that a desktop types, as they stand in it.
#pragma once

#include <string>

namespace desktoptest {

// The characters of `text` (valid UTF-8: the tests' own) for which `keep` holds.
template <typename Keep>
std::string keptCharacters(const std::string &text, const Keep &keep) {
  std::string kept;
  for (size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (size_t i = 1; i < length && at + i < text.size(); ++i) {
      c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
    }
    if (keep(c)) kept.append(text, at, length);
    at += length;
  }
  return kept;
}

}  // namespace desktoptest
