// The writer of reply lines: one compact JSON object per line on standard output.
#pragma once

#include <initializer_list>
#include <string_view>
#include <variant>

namespace channel {

using ReplyValue = std::variant<std::string_view, bool>;
struct ReplyMember {
  std::string_view name;
  ReplyValue value;
};

// Writes the object and a line feed; a failed write is not noticed.
void say(std::initializer_list<ReplyMember> object);

}  // namespace channel
