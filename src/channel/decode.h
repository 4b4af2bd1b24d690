// Decoding of one line: exactly one JSON text whose top-level value is an object.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <vector>

#include "channel/command.h"

namespace channel {

class Decoder {
 public:
  Decoder();
  // The line's command object, valid until the next call; nothing when the line
  // is not one JSON object.
  std::optional<Command> decode(std::string_view line);
  // Why the last line decoded to nothing, in words, for the diagnostics.
  std::string_view whyNot() const;
  // The last line, as the decoder holds it.
  std::string_view lastLine() const { return {padded_.data(), lastLength_}; }

 private:
  // Why a line was refused before the parser saw it (reader_limits.h).
  enum class Refusal { kNone, kByteOrderMark, kIntegerBeyondRange };

  simdjson::dom::parser parser_;
  Refusal refusal_ = Refusal::kNone;
  simdjson::error_code error_ = simdjson::SUCCESS;
  simdjson::dom::element_type rootType_ = simdjson::dom::element_type::OBJECT;
  std::vector<char> padded_;  // the line, followed by the padding the parser reads past it
  size_t lastLength_ = 0;
};

}  // namespace channel
