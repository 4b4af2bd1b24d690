// The keycodes that type text, each lent to one keysym at a time, and the keymap that
// carries them beside the user's own keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xkb_keymap;

namespace platform::wayland {

// The keymap that types text is the user's keymap with some of its codes lent to the
// characters typed lately; a code is lent anew only when no keysym it carries is
// wanted, the least recently used first, so that consecutive texts upload it rarely.
struct TextKeys {
  std::vector<uint32_t> codes;    // XKB keycodes that no key of ours presses
  std::vector<uint32_t> keysyms;  // what each code carries; 0 for nothing
  std::vector<uint64_t> lastUse;
  uint64_t uses = 0;
  // Uses after this one belong to keys typed since the keymap was last uploaded: their
  // codes must keep their keysyms until they have been pressed.
  uint64_t uploadedAt = 0;
};

// The codes of X's keycode range that text may lend in `base`: those that no macOS
// key reaches, so that no "kd" ever presses them, and that change no modifier or
// layout of `base` when pressed.
std::vector<uint32_t> lendableCodes(xkb_keymap *base);

// The codes, each carrying nothing.
TextKeys textKeys(const std::vector<uint32_t> &codes);

struct TextKey {
  size_t index;
  bool remap;    // the keymap must be uploaded before the code is pressed
  bool evicted;  // and the code carried a character typed earlier
};

// The code that types `keysym`: one that carries it already, else the least recently
// used, when that one was not lent to a key waiting for the next upload. Nothing
// when every code is waiting: upload and type those first.
std::optional<TextKey> chooseTextKey(TextKeys &keys, uint32_t keysym);

// `base` in XKB's text form, as `baseText`, with each lent code replaced by a key
// that types its keysym at every level and layout: every other key means what it
// meant, so a client that reads a key late still reads it right.
std::string textKeymap(const std::string &baseText, xkb_keymap *base, const TextKeys &keys);

}  // namespace platform::wayland
