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

// Each spare keycode carries a character on each of its two levels, the second typed
// with Shift: twice the characters between keymap changes.
constexpr size_t kSpareLevels = 2;

// Keycodes that the keymap left without keysyms, lent to text a character a level.
// The slots, code by code and level by level: slot / kSpareLevels is the code's index.
struct SpareKeys {
  std::vector<uint8_t> codes;          // ascending
  std::vector<unsigned long> keysyms;  // what each slot carries now; 0 for nothing
  std::vector<uint64_t> lastUse;       // order of the last press, 0 for never
  std::vector<std::chrono::steady_clock::time_point> lastPress;
  uint64_t uses = 0;
};

SpareKeys spareKeys(std::vector<uint8_t> codes);

// The slot that carries the keysym, or -1.
int carrying(const SpareKeys &spares, unsigned long keysym);

// Records a press of the slot at `index`.
void pressed(SpareKeys &spares, size_t index, std::chrono::steady_clock::time_point when);

// Which slots to map to which keysym now, for the keysyms that the coming text
// takes from spares, in order: the first is one that no slot carries. Of what the
// slots carry and what is coming, the keysyms needed soonest are kept, as many as
// there are slots; the newcomers take empty slots first, then the least recently
// used. Changes are sorted by slot, so that neighbouring keycodes go in one request.
std::vector<std::pair<size_t, unsigned long>> planLending(const SpareKeys &spares,
                                                          std::span<const unsigned long> coming);

}  // namespace platform::x11
