// A small writer of compact JSON objects: the replies and the simulated desktop's trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace json {

// Appends one object's members to a string; close() ends the object.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string &out);
  ObjectWriter &string(std::string_view name, std::string_view value);
  ObjectWriter &boolean(std::string_view name, bool value);
  ObjectWriter &integer(std::string_view name, int64_t value);
  ObjectWriter &unsignedInteger(std::string_view name, uint64_t value);
  // Shortest round-trip form; a value that JSON cannot hold (inf, NaN) is written as null.
  ObjectWriter &number(std::string_view name, double value);
  // A member whose value the caller writes raw, e.g. an array.
  std::string &raw(std::string_view name);
  void close();

 private:
  void name(std::string_view member);
  std::string &out_;
  bool first_ = true;
};

// The string as a JSON string literal, escaped as RFC 8259 asks.
void appendString(std::string &out, std::string_view value);
void appendInteger(std::string &out, int64_t value);

}  // namespace json
