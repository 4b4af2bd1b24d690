// UTF-8 repair of whole lines, with the parser's vectorized check for the valid ones.
#include "channel/utf8.h"

#include <simdjson.h>

#include "synth/utf8.h"

namespace channel {

std::string_view repairUtf8(std::string_view line, std::string &scratch) {
  // A line of a few hundred bytes of other scripts is checked far faster this way
  // than byte by byte.
  if (synth::isAscii(line) || simdjson::validate_utf8(line.data(), line.size())) return line;
  return synth::repairUtf8(line, scratch);
}

}  // namespace channel
