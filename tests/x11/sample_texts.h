// Long texts that people type: English prose in ASCII, and prose in many scripts.
#pragma once

#include <string>

namespace xtest {

// Some thousands of characters of English prose in lines: letters, digits and the
// punctuation of prose, but not ^ and `, which German keyboards type as accents.
std::string asciiProse(size_t atLeast);

// Every printable ASCII character, and tab.
std::string everyAscii();

// Prose in Cyrillic, Greek, Hebrew, Chinese, Japanese, Korean, Latin-1 and accented
// Latin, combining accents, symbols and characters beyond U+FFFF, in lines.
std::string mixedScripts(size_t atLeast);

// The text as a JSON string, quotes included.
std::string jsonString(const std::string &utf8);

}  // namespace xtest
