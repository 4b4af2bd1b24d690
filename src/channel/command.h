// A decoded command line and the four ways in which its members are read.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace channel {

// The top-level object of one line; member names match exactly, after escapes.
using Command = simdjson::dom::object;

// presence: whether the member exists, whatever its value (null included).
bool hasMember(const Command &command, std::string_view name);
// text: a JSON string, escapes resolved.
std::optional<std::string_view> readText(const Command &command, std::string_view name);
// float: any JSON number, as a 64-bit float.
std::optional<double> readFloat(const Command &command, std::string_view name);
// integer: a JSON number whose value is whole and within the signed 64-bit range.
std::optional<int64_t> readInteger(const Command &command, std::string_view name);

}  // namespace channel
