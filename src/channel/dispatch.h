// The table of command codes and their handlers, and the handling of one line.
#pragma once

#include <span>
#include <string_view>

#include "channel/command.h"
#include "channel/decode.h"

namespace channel {

struct Handler {
  std::string_view code;
  void (*handle)(const Command &command);
};

// Every code that is carried out; a line with any other "t" is dropped.
std::span<const Handler> handlers();

// Decodes one framed line and runs its handler to completion, or drops the line.
void serveLine(Decoder &decoder, std::string_view line);

}  // namespace channel
