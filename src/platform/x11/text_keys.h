// The spare keycodes that carry the characters a keymap lacks, and which of them to
// remap when the coming text needs characters that none of them carries.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform::x11 {

// Keycodes that the keymap left without keysyms, lent to text a character a level:
// each carries as many characters as its key type has levels (Shift, a level-3 shift
// and both select them), so that many characters go with one keymap change.
// The slots, code by code and level by level: slot / levels is the code's index.
struct SpareKeys {
  size_t levels = 1;
  std::vector<uint8_t> codes;          // ascending
  std::vector<unsigned long> keysyms;  // what each slot carries now; 0 for nothing
  std::vector<uint64_t> lastUse;       // order of the last press, 0 for never
  std::vector<std::chrono::steady_clock::time_point> lastPress;
  // The keymap change after which the slot was last pressed.
  std::vector<uint64_t> pressedAfter;
  uint64_t uses = 0;
};

SpareKeys spareKeys(std::vector<uint8_t> codes, size_t levels);

// The slot that carries the keysym, or -1.
int carrying(const SpareKeys &spares, unsigned long keysym);

// Records a press of the slot at `index`, made after keymap change `change`.
void pressed(SpareKeys &spares, size_t index, std::chrono::steady_clock::time_point when,
             uint64_t change);

// Which slots to map to which keysym now, for the keysyms that the coming text
// takes from spares, in order: the first is one that no slot carries. Of what the
// slots carry and what is coming, the keysyms needed soonest are kept, as many as
// there are slots; the newcomers take empty slots first, then the least recently
// used. Changes are sorted by slot, so that neighbouring keycodes go in one request.
std::vector<std::pair<size_t, unsigned long>> planLending(const SpareKeys &spares,
                                                          std::span<const unsigned long> coming);

}  // namespace platform::x11
