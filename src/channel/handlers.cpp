// The handlers: member readings, with their fallbacks and notes, become the typed
// input operations.
#include "channel/handlers.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "channel/diagnostics.h"
#include "channel/say.h"
#include "platform/quartz/quartz.h"
#include "synth/buttons.h"
#include "synth/keys.h"
#include "synth/motion.h"
#include "synth/release.h"
#include "synth/state.h"

namespace channel {

namespace {

// ("x", "y") when both read as floats; otherwise nothing, and the position stays.
std::optional<CGPoint> readPoint(const Command &command) {
  auto x = readFloat(command, "x");
  if (!x) {
    static constexpr Fallback kNoX{"x", "a number", "the position stays"};
    noteUnusable(command, kNoX);
    return std::nullopt;
  }
  auto y = readFloat(command, "y");
  if (!y) {
    static constexpr Fallback kNoY{"y", "a number", "the position stays"};
    noteUnusable(command, kNoY);
    return std::nullopt;
  }
  return CGPoint{*x, *y};
}

// Where a press or release goes: ("x", "y") when the command has an "x" at all, else
// the cursor's present location.
CGPoint readButtonPoint(const Command &command) {
  if (hasMember(command, "x")) return readPoint(command).value_or(synth::state.pos);
  static constexpr Fallback kNoX{"x", "", "at the cursor location"};
  noteUnusable(command, kNoX);
  return synth::currentLocation();
}

// "k" as a virtual key code; nothing when it is unusable or outside 0 to 65535.
constexpr Fallback kNoKeyCode{"k", "a key code from 0 to 65535", "nothing done"};
std::optional<CGKeyCode> readKeyCode(const Command &command) {
  auto code = readInteger(command, "k");
  if (!code || *code < 0 || *code > std::numeric_limits<CGKeyCode>::max()) return std::nullopt;
  return static_cast<CGKeyCode>(*code);
}

void handleKey(const Command &command, bool down) {
  if (auto code = readKeyCode(command)) {
    synth::key(*code, down);
  } else {
    noteUnusable(command, kNoKeyCode);
  }
}

}  // namespace

void handleMove(const Command &command) {
  synth::move(readPoint(command).value_or(synth::state.pos));
}

// The point is read before the button: its notes, and the cursor's reading, come first.
void handleMouseDown(const Command &command) {
  CGPoint point = readButtonPoint(command);
  synth::mouseDown(readIntegerOr(command, "b", 0), point);
}

void handleMouseUp(const Command &command) {
  CGPoint point = readButtonPoint(command);
  synth::mouseUp(readIntegerOr(command, "b", 0), point);
}

void handleRelativeMove(const Command &command) {
  double dx = readFloatOr(command, "dx", 0);
  double dy = readFloatOr(command, "dy", 0);
  synth::relativeMove(dx, dy);
}

void handleScroll(const Command &command) {
  double dx = readFloatOr(command, "dx", 0);
  double dy = readFloatOr(command, "dy", 0);
  synth::scroll(dx, dy);
}

void handleKeyDown(const Command &command) { handleKey(command, true); }

void handleKeyUp(const Command &command) { handleKey(command, false); }

void handleText(const Command &command) {
  if (auto text = readText(command, "s")) {
    synth::typeText(*text);
  } else {
    static constexpr Fallback kNoText{"s", "a string", "nothing typed"};
    noteUnusable(command, kNoText);
  }
}

void handleReset(const Command &) { synth::reset(); }

void handleCheck(const Command &) {
  bool trusted = AXIsProcessTrusted() != 0;
  say({{"t", "status"}, {"accessibility", trusted}});
}

}  // namespace channel
