// A decoded command line and the four ways in which its members are read.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace channel {

// The top-level object of one line; member names match exactly, after escapes.
using Command = simdjson::dom::object;

// Byte-for-byte equality of names and codes. They are a few bytes long, so an
// inline loop beats the library call that string_view's comparison makes.
inline bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// presence: whether the member exists, whatever its value (null included).
bool hasMember(const Command &command, std::string_view name);
// text: a JSON string, escapes resolved.
std::optional<std::string_view> readText(const Command &command, std::string_view name);
// float: any JSON number, as a 64-bit float.
std::optional<double> readFloat(const Command &command, std::string_view name);
// integer: a JSON number whose value is whole and within the signed 64-bit range.
std::optional<int64_t> readInteger(const Command &command, std::string_view name);

// --log: whether the diagnostics are on; off unless the command line asks, and while
// off nothing is written to standard error.
extern bool logging;

// The fallback of a float or integer reading that gave nothing, noted.
double noteFloatFallback(const Command &command, std::string_view name, double fallback);
int64_t noteIntegerFallback(const Command &command, std::string_view name, int64_t fallback);

// The float or integer reading, or `fallback` when the member does not qualify.
// Inline, so that a member that qualifies costs what the reading alone costs.
inline double readFloatOr(const Command &command, std::string_view name, double fallback) {
  if (auto value = readFloat(command, name)) return *value;
  return logging ? noteFloatFallback(command, name, fallback) : fallback;
}
inline int64_t readIntegerOr(const Command &command, std::string_view name, int64_t fallback) {
  if (auto value = readInteger(command, name)) return *value;
  return logging ? noteIntegerFallback(command, name, fallback) : fallback;
}

}  // namespace channel
