// The diagnostic lines of --log: where in the input, what happened, what was done.
#include "channel/diagnostics.h"

#include <cstdio>
#include <string>

#include "json/number.h"

namespace channel {

bool logging = false;

std::string_view logProgram = "inputsynth";
uint64_t inputLine = 0;
std::string_view inputCode;
bool inputEnded = false;

namespace {

// Enough of a dropped line to recognise it.
constexpr size_t kExcerptBytes = 60;

// "PROGRAM: line N: ", or the phase outside any line.
std::string where() {
  std::string text(logProgram);
  if (inputEnded) {
    text += ": final release: ";
  } else if (inputLine == 0) {
    text += ": start-up: ";
  } else {
    text += ": line " + std::to_string(inputLine) + ": ";
  }
  return text;
}

// The code of the command being carried out, as a prefix; none outside a line.
std::string commandPrefix() {
  std::string text;
  if (inputEnded || inputLine == 0 || inputCode.empty()) return text;
  // Appended in place: GCC 12 at -O3 warns (-Wrestrict) about "literal" + string.
  text += '"';
  text += inputCode;
  text += "\": ";
  return text;
}

// One write, so that a line is never split by other output on the same stream.
void write(std::string text) {
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The line's start as it came (valid UTF-8 by now), cut at a character boundary;
// control characters escaped, C1 ones (U+0080 to U+009F) too, so that a line cannot
// act on the terminal that shows it.
std::string excerpt(std::string_view line) {
  bool cut = line.size() > kExcerptBytes;
  if (cut) {
    size_t end = kExcerptBytes;
    while (end > 0 && isContinuationByte(line[end])) --end;
    line = line.substr(0, end);
  }
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    auto code = static_cast<unsigned char>(line[i]);
    char escaped[12];
    if (code < 0x20 || code == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      text += escaped;
    } else if (code == 0xC2 && i + 1 < line.size() &&
               static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(line[++i]));
      text += escaped;
    } else {
      text += line[i];
    }
  }
  if (cut) text += "...";
  return text;
}

std::string describe(simdjson::dom::element value) {
  switch (value.type()) {
    case simdjson::dom::element_type::ARRAY:
      return "an array";
    case simdjson::dom::element_type::OBJECT:
      return "an object";
    case simdjson::dom::element_type::STRING:
      return "a string";
    case simdjson::dom::element_type::BOOL:
      return value.get_bool().value_unsafe() ? "true" : "false";
    case simdjson::dom::element_type::NULL_VALUE:
      return "null";
    case simdjson::dom::element_type::INT64:
      return std::to_string(value.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
      return std::to_string(value.get_uint64().value_unsafe());
#ifdef INPUTSYNTH_SIMDJSON_BIGINT_ELEMENT
    case simdjson::dom::element_type::BIGINT:
      return "an integer beyond 64 bits";
#endif
    case simdjson::dom::element_type::DOUBLE: {
      std::string digits;
      json::appendNumber(digits, value.get_double().value_unsafe());
      return digits;
    }
  }
  return "a value";
}

}  // namespace

void logDropped(std::string_view line, std::string_view why) {
  std::string text = where() + "dropped, " + std::string(why);
  // A blank line has nothing to show.
  if (line.find_first_not_of(" \t\n\r") != std::string_view::npos) text += ": " + excerpt(line);
  write(text);
}

void logUnusable(const Command &command, const Fallback &fallback) {
  std::string text = where() + commandPrefix() + "\"" + std::string(fallback.member) + "\" is ";
  simdjson::dom::element value;
  if (command[fallback.member].get(value) == simdjson::SUCCESS) {
    text += describe(value) + ", not " + std::string(fallback.wanted);
  } else {
    text += "absent";
  }
  write(text + ": " + std::string(fallback.instead));
}

namespace {

// The notes of the operations and desktops, placed in the input as the others are.
class LogWriter final : public diagnostics::Notes {
 public:
  void notCreated(std::string_view what, std::string_view instead) override {
    write(where() + commandPrefix() + std::string(what) +
          " could not be created: " + std::string(instead));
  }
  void noKey(uint16_t keyCode) override {
    write(where() + commandPrefix() + "key code " + std::to_string(keyCode) +
          " has no key on this desktop: nothing posted");
  }
  void desktop(std::string_view what) override { write(where() + std::string(what)); }
};

LogWriter logWriter;

}  // namespace

diagnostics::Notes *notes() { return logging ? &logWriter : nullptr; }

}  // namespace channel
