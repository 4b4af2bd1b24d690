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
  simdjson::dom::element root;
  if (parser_.parse(padded_.data(), line.size(), false).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  Command command;
  if (root.get_object().get(command) != simdjson::SUCCESS) return std::nullopt;
  return command;
}

}  // namespace channel
