// One JSON text per line, through simdjson's strict DOM parser, reused across lines.
#include "channel/decode.h"

#include <cstring>

#include "channel/framing.h"

namespace channel {

// A repaired line can be three times its raw length: each bad byte becomes U+FFFD.
Decoder::Decoder() : parser_(3 * kMaxLineBytes + 64) {}

std::optional<Command> Decoder::decode(std::string_view line) {
  if (padded_.size() < line.size() + simdjson::SIMDJSON_PADDING) {
    padded_.resize(line.size() + simdjson::SIMDJSON_PADDING);
  }
  std::memcpy(padded_.data(), line.data(), line.size());
  lastLength_ = line.size();
  simdjson::dom::element root;
  // Why a line failed is kept only when it fails: nothing more for a line that decodes.
  auto error = parser_.parse(padded_.data(), line.size(), false).get(root);
  if (error != simdjson::SUCCESS) {
    error_ = error;
    return std::nullopt;
  }
  Command command;
  if (root.get_object().get(command) != simdjson::SUCCESS) {
    error_ = simdjson::INCORRECT_TYPE;
    rootType_ = root.type();
    return std::nullopt;
  }
  return command;
}

std::string_view Decoder::whyNot() const {
  switch (error_) {
    case simdjson::SUCCESS:
      return "decoded";
    case simdjson::EMPTY:
      return "empty";
    case simdjson::DEPTH_ERROR:
      // The parser counts every container, and a value inside the innermost one.
      return "nested deeper than 1024 levels (a value inside 1023 containers at most)";
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
      return "a number beyond range (an integer outside [-2^63, 2^64), or past a 64-bit "
             "float) or not a JSON number";
    case simdjson::STRING_ERROR:
      return "a string escape that is not valid (half a surrogate pair, say)";
    case simdjson::UNESCAPED_CHARS:
      return "a control character not escaped in a string";
    case simdjson::UNCLOSED_STRING:
      return "a string without its closing quote";
    case simdjson::INCORRECT_TYPE:
      break;
    default:
      return "not one JSON text";
  }
  switch (rootType_) {
    case simdjson::dom::element_type::ARRAY:
      return "an array, not an object";
    case simdjson::dom::element_type::STRING:
      return "a string, not an object";
    case simdjson::dom::element_type::BOOL:
      return "a boolean, not an object";
    case simdjson::dom::element_type::NULL_VALUE:
      return "null, not an object";
    default:
      return "a number, not an object";
  }
}

}  // namespace channel
