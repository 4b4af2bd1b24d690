// Key presses and releases with modifier flags, and typed text.
#include "synth/keys.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/notes.h"
#include "platform/quartz/keycodes.h"
#include "platform/quartz/owned.h"
#include "platform/stopping.h"
#include "synth/state.h"
#include "synth/utf8.h"

namespace synth {

namespace {

// Text events carry their text; the key code they are created with is not what is typed.
constexpr CGKeyCode kTextKey = kVK_ANSI_A;

constexpr bool isHighSurrogate(UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(UniChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-16 units of well-formed UTF-8.
void appendUtf16(std::string_view utf8, std::vector<UniChar> &units) {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(utf8[i])); };
  for (size_t at = 0; at < utf8.size();) {
    uint32_t lead = byte(at);
    uint32_t point = 0;
    if (lead < 0x80) {
      point = lead;
      at += 1;
    } else if (lead < 0xE0) {
      point = (lead & 0x1F) << 6 | (byte(at + 1) & 0x3F);
      at += 2;
    } else if (lead < 0xF0) {
      point = (lead & 0x0F) << 12 | (byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
      at += 3;
    } else {
      point = (lead & 0x07) << 18 | (byte(at + 1) & 0x3F) << 12 | (byte(at + 2) & 0x3F) << 6 |
              (byte(at + 3) & 0x3F);
      at += 4;
    }
    if (point < 0x10000) {
      units.push_back(static_cast<UniChar>(point));
    } else {
      point -= 0x10000;
      units.push_back(static_cast<UniChar>(0xD800 + (point >> 10)));
      units.push_back(static_cast<UniChar>(0xDC00 + (point & 0x3FF)));
    }
  }
}

// Buffers kept from one text to the next, so that typing allocates nothing; after
// a long text they are given back.
struct TextBuffers {
  std::string scratch;
  std::vector<UniChar> units;

  static constexpr size_t kKeptUnits = 4096;
  void trim() {
    if (units.capacity() > kKeptUnits) std::vector<UniChar>().swap(units);
    if (scratch.capacity() > kKeptUnits) std::string().swap(scratch);
  }
};
TextBuffers buffers;

// The units of the text. The decoder refuses lone surrogate escapes and the channel
// repairs bad bytes, so the text is well-formed; it is repaired once more here so
// that no other caller can make the decoding read past the end.
const std::vector<UniChar> &utf16Units(std::string_view text) {
  std::string_view utf8 = repairUtf8(text, buffers.scratch);
  buffers.units.clear();
  buffers.units.reserve(utf8.size());
  appendUtf16(utf8, buffers.units);
  return buffers.units;
}

void typeChunk(const UniChar *units, size_t count) {
  for (bool down : {true, false}) {
    platform::OwnedEvent event(CGEventCreateKeyboardEvent(state.source, kTextKey, down));
    if (!event) {
      diagnostics::noteNotCreated(state.notes,
                                  down ? "a key-down event of text" : "a key-up event of text",
                                  "that part of the text goes without it");
      continue;  // the release still goes out when the press could not be made
    }
    CGEventKeyboardSetUnicodeString(event.get(), count, units);
    // The platform's own flags stay: held modifiers must not turn text into shortcuts.
    CGEventPost(kCGHIDEventTap, event.get());
  }
}

}  // namespace

void key(CGKeyCode code, bool down) {
  // A press is held before its event exists, a release only after its event exists.
  platform::OwnedEvent event;
  if (down) {
    state.keysDown.insert(code);
    event.reset(CGEventCreateKeyboardEvent(state.source, code, true));
  } else {
    event.reset(CGEventCreateKeyboardEvent(state.source, code, false));
    state.keysDown.erase(code);
  }
  if (!event) {
    diagnostics::noteNotCreated(state.notes, down ? "a key-down event" : "a key-up event",
                                down ? "nothing posted, the key counts as held"
                                     : "nothing posted, the key counts as released");
    return;
  }
  if (state.modifierFlags.count(code) == 0) {
    post(event.get());
    return;
  }
  // A modifier key states the whole modifier set after the change; whatever the
  // platform put on the event would contradict it.
  CGEventSetType(event.get(), kCGEventFlagsChanged);
  CGEventSetFlags(event.get(), currentFlags());
  CGEventPost(kCGHIDEventTap, event.get());
}

void typeText(std::string_view text) {
  const std::vector<UniChar> &units = utf16Units(text);
  // A stop request ends the text at the next chunk: a long text must not hold the
  // release back.
  for (size_t begin = 0; begin < units.size() && !platform::stopping;) {
    size_t end = std::min(begin + kTextChunkUnits, units.size());
    // Both halves of a character beyond the BMP travel in one event.
    if (end < units.size() && end - begin > 1 && isHighSurrogate(units[end - 1]) &&
        isLowSurrogate(units[end])) {
      --end;
    }
    typeChunk(units.data() + begin, end - begin);
    begin = end;
  }
  buffers.trim();
}

}  // namespace synth
