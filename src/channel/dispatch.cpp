// Dispatch by "t": one table of the codes, and the drop of every other line.
#include "channel/dispatch.h"

#include <array>

#include "channel/diagnostics.h"
#include "channel/handlers.h"

namespace channel {

namespace {
// One code a line.
// clang-format off
constexpr std::array kHandlers{
    Handler{"mv", handleMove},
    Handler{"md", handleMouseDown},
    Handler{"mu", handleMouseUp},
    Handler{"rm", handleRelativeMove},
    Handler{"wh", handleScroll},
    Handler{"kd", handleKeyDown},
    Handler{"ku", handleKeyUp},
    Handler{"txt", handleText},
    Handler{"reset", handleReset},
    Handler{"chk", handleCheck},
};
// clang-format on
}  // namespace

std::span<const Handler> handlers() { return kHandlers; }

namespace {
// The diagnostics read the line back from the decoder, so that the way through a
// good line keeps nothing more than it did without them.
void noteNoCode(const Decoder &decoder, const Command &command) {
  if (logging) {
    logDropped(decoder.lastLine(), hasMember(command, "t") ? "\"t\" is not a string" : "no \"t\"");
  }
}
}  // namespace

void serveLine(Decoder &decoder, std::string_view line) {
  ++inputLine;
  auto command = decoder.decode(line);
  if (!command) {
    if (logging) logDropped(decoder.lastLine(), decoder.whyNot());
    return;
  }
  auto code = readText(*command, "t");
  if (!code) {
    noteNoCode(decoder, *command);
    return;
  }
  for (const Handler &handler : kHandlers) {
    if (sameName(handler.code, *code)) {
      if (logging) inputCode = handler.code;
      handler.handle(*command);
      return;
    }
  }
  noteDropped(decoder.lastLine(), "\"t\" is not a known code");
}

}  // namespace channel
