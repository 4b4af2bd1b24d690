// The keycodes of the keymap that types text, each lent to one keysym at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::wayland {

// A keymap of our own types text: its keycodes carry the keysyms of the characters
// typed lately, and a keycode is lent anew only when no keysym it carries is wanted,
// the least recently used first, so that consecutive texts upload it rarely.
struct TextKeys {
  std::vector<uint32_t> codes;    // XKB keycodes, none of them held down
  std::vector<uint32_t> keysyms;  // what each code carries; 0 for nothing
  std::vector<uint64_t> lastUse;
  uint64_t uses = 0;
  // Uses after this one belong to keys typed since the keymap was last uploaded: their
  // codes must keep their keysyms until they have been pressed.
  uint64_t uploadedAt = 0;
};

// Every code from `first` to `last` that is not in `held`, each carrying nothing.
TextKeys textKeys(uint32_t first, uint32_t last, const std::vector<uint32_t> &held);

struct TextKey {
  size_t index;
  bool remap;  // the keymap must be uploaded before the code is pressed
};

// The code that types `keysym`: one that carries it already, else the least recently
// used, when that one was not lent to a key waiting for the next upload. Nothing
// when every code is waiting: upload and type those first.
std::optional<TextKey> chooseTextKey(TextKeys &keys, uint32_t keysym);

// The keymap, in XKB's text form, in which each code types its keysym at every
// modifier state, and no modifier exists.
std::string textKeymap(const TextKeys &keys);

}  // namespace platform::wayland
