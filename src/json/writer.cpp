// Compact JSON output: escaped strings, integers, shortest round-trip doubles.
#include "json/writer.h"

#include <charconv>
#include <cmath>

#include "json/number.h"

namespace json {

void appendString(std::string &out, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendInteger(std::string &out, int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

ObjectWriter::ObjectWriter(std::string &out) : out_(out) { out_ += '{'; }

void ObjectWriter::name(std::string_view member) {
  if (!first_) out_ += ',';
  first_ = false;
  appendString(out_, member);
  out_ += ':';
}

ObjectWriter &ObjectWriter::string(std::string_view member, std::string_view value) {
  name(member);
  appendString(out_, value);
  return *this;
}

ObjectWriter &ObjectWriter::boolean(std::string_view member, bool value) {
  name(member);
  out_ += value ? "true" : "false";
  return *this;
}

ObjectWriter &ObjectWriter::integer(std::string_view member, int64_t value) {
  name(member);
  appendInteger(out_, value);
  return *this;
}

ObjectWriter &ObjectWriter::unsignedInteger(std::string_view member, uint64_t value) {
  name(member);
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  return *this;
}

ObjectWriter &ObjectWriter::number(std::string_view member, double value) {
  name(member);
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  appendNumber(out_, value);
  return *this;
}

std::string &ObjectWriter::raw(std::string_view member) {
  name(member);
  return out_;
}

void ObjectWriter::close() { out_ += '}'; }

}  // namespace json
