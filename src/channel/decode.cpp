// One JSON text per line, through simdjson's strict DOM parser, reused across lines.
#include "channel/decode.h"

#include <cstring>

#include "channel/framing.h"
#include "channel/reader_limits.h"

namespace channel {

// A repaired line can be three times its raw length: each bad byte becomes U+FFFD.
Decoder::Decoder() : parser_(3 * kMaxLineBytes + 64) {}

std::optional<Command> Decoder::decode(std::string_view line) {
  if (padded_.size() < line.size() + simdjson::SIMDJSON_PADDING) {
    padded_.resize(line.size() + simdjson::SIMDJSON_PADDING);
  }
  std::memcpy(padded_.data(), line.data(), line.size());
  lastLength_ = line.size();
  // The limits that are ours come first; of the parser's failures, why is kept only
  // when it fails: nothing more for a line that decodes.
  refusal_ = startsWithByteOrderMark(line)   ? Refusal::kByteOrderMark
             : holdsIntegerBeyondRange(line) ? Refusal::kIntegerBeyondRange
                                             : Refusal::kNone;
  if (refusal_ != Refusal::kNone) return std::nullopt;
  simdjson::dom::element root;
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

namespace {

constexpr std::string_view kNumberBeyondRange =
    "a number beyond range (an integer outside [-2^63, 2^64), or past a 64-bit float) or "
    "not a JSON number";

// The parser's reason; every code is named, so that a code that a new version adds
// is a warning here (-Wswitch) until it has its words.
std::string_view parserReason(simdjson::error_code error) {
  switch (error) {
    case simdjson::EMPTY:
      return "empty";
    case simdjson::DEPTH_ERROR:
      // The parser counts every container, and a value inside the innermost one.
      return "nested deeper than 1024 levels (a value inside 1023 containers at most)";
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
#ifdef INPUTSYNTH_SIMDJSON_BIGINT_ERROR
    case simdjson::BIGINT_ERROR:
#endif
      return kNumberBeyondRange;
    case simdjson::STRING_ERROR:
      return "a string escape that is not valid (half a surrogate pair, say)";
    case simdjson::UNESCAPED_CHARS:
      return "a control character not escaped in a string";
    case simdjson::UNCLOSED_STRING:
      return "a string without its closing quote";
    case simdjson::SUCCESS:
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
    case simdjson::TAPE_ERROR:
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
    case simdjson::UTF8_ERROR:
    case simdjson::UNINITIALIZED:
    case simdjson::UNSUPPORTED_ARCHITECTURE:
    case simdjson::INCORRECT_TYPE:
    case simdjson::INDEX_OUT_OF_BOUNDS:
    case simdjson::NO_SUCH_FIELD:
    case simdjson::IO_ERROR:
    case simdjson::INVALID_JSON_POINTER:
    case simdjson::INVALID_URI_FRAGMENT:
    case simdjson::UNEXPECTED_ERROR:
    case simdjson::PARSER_IN_USE:
    case simdjson::OUT_OF_ORDER_ITERATION:
    case simdjson::INSUFFICIENT_PADDING:
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
    case simdjson::SCALAR_DOCUMENT_AS_VALUE:
    case simdjson::OUT_OF_BOUNDS:
    case simdjson::TRAILING_CONTENT:
#ifdef INPUTSYNTH_SIMDJSON_OUT_OF_CAPACITY
    case simdjson::OUT_OF_CAPACITY:
#endif
    case simdjson::NUM_ERROR_CODES:
      break;
  }
  return "not one JSON text";
}

// A line that decoded to a value of another kind than an object.
std::string_view notAnObject(simdjson::dom::element_type type) {
  switch (type) {
    case simdjson::dom::element_type::ARRAY:
      return "an array, not an object";
    case simdjson::dom::element_type::STRING:
      return "a string, not an object";
    case simdjson::dom::element_type::BOOL:
      return "a boolean, not an object";
    case simdjson::dom::element_type::NULL_VALUE:
      return "null, not an object";
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
#ifdef INPUTSYNTH_SIMDJSON_BIGINT_ELEMENT
    case simdjson::dom::element_type::BIGINT:
#endif
      return "a number, not an object";
    case simdjson::dom::element_type::OBJECT:
      break;
  }
  return "an object";
}

}  // namespace

std::string_view Decoder::whyNot() const {
  switch (refusal_) {
    case Refusal::kByteOrderMark:
      return "a byte-order mark (U+FEFF) before the text";
    case Refusal::kIntegerBeyondRange:
      return kNumberBeyondRange;
    case Refusal::kNone:
      break;
  }
  if (error_ == simdjson::SUCCESS) return "decoded";
  if (error_ == simdjson::INCORRECT_TYPE) return notAnObject(rootType_);
  return parserReason(error_);
}

}  // namespace channel
