// The rotation of spare keycodes that carry the keysyms of typed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::x11 {

// Keycodes that the keymap left without keysyms, lent to text one character at a time.
// A mapping stays until its keycode is needed again, the least recently used first,
// so that a client that reads its key events late still finds the right character.
struct SpareKeys {
  std::vector<uint8_t> codes;
  std::vector<unsigned long> keysyms;  // what each code carries now; 0 for nothing
  std::vector<uint64_t> lastUse;
  uint64_t uses = 0;
};

SpareKeys spareKeys(std::vector<uint8_t> codes);

struct SpareChoice {
  size_t index;
  bool remap;  // the code must be mapped to the keysym before it is pressed
};

// The spare that types `keysym`: one that carries it already, else the least recently
// used. `spares` must not be empty.
SpareChoice chooseSpare(SpareKeys &spares, unsigned long keysym);

}  // namespace platform::x11
