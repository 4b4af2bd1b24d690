// The member readings: presence, text, float and integer.
#include "channel/command.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "channel/diagnostics.h"

namespace channel {

namespace {
// The first member of that name, as at_key() finds it, without its memcmp call.
std::optional<simdjson::dom::element> member(const Command &command, std::string_view name) {
  for (auto field : command) {
    if (sameName(field.key, name)) return field.value;
  }
  return std::nullopt;
}
}  // namespace

bool hasMember(const Command &command, std::string_view name) {
  return member(command, name).has_value();
}

std::optional<std::string_view> readText(const Command &command, std::string_view name) {
  auto value = member(command, name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get_string().value_unsafe();
}

std::optional<double> readFloat(const Command &command, std::string_view name) {
  auto value = member(command, name);
  if (!value) return std::nullopt;
  switch (value->type()) {
    case simdjson::dom::element_type::INT64:
      return static_cast<double>(value->get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
      return static_cast<double>(value->get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE:
      return value->get_double().value_unsafe();
    default:
      return std::nullopt;
  }
}

std::optional<int64_t> readInteger(const Command &command, std::string_view name) {
  auto value = member(command, name);
  if (!value) return std::nullopt;
  switch (value->type()) {
    case simdjson::dom::element_type::INT64:
      return value->get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64:
      return std::nullopt;  // the decoder keeps these only above the signed range
    case simdjson::dom::element_type::DOUBLE: {
      double d = value->get_double().value_unsafe();
      // -2^63 and 2^63 are exact doubles: whole values in [-2^63, 2^63) convert exactly.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
      if (std::trunc(d) != d) return std::nullopt;
      return static_cast<int64_t>(d);
    }
    default:
      return std::nullopt;
  }
}

double noteFloatFallback(const Command &command, std::string_view name, double fallback) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%g", fallback);
  std::string instead = std::string("taken as ") + digits;
  logUnusable(command, {name, "a number", instead});
  return fallback;
}

int64_t noteIntegerFallback(const Command &command, std::string_view name, int64_t fallback) {
  std::string instead = "taken as " + std::to_string(fallback);
  logUnusable(command, {name, "a whole number in the signed 64-bit range", instead});
  return fallback;
}

}  // namespace channel
