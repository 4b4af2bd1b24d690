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

// Keycodes that the keymap left without keysyms, lent to text a character each.
struct SpareKeys {
  std::vector<uint8_t> codes;          // ascending
  std::vector<unsigned long> keysyms;  // what each code carries now; 0 for nothing
  std::vector<uint64_t> lastUse;       // order of the last press, 0 for never
  std::vector<std::chrono::steady_clock::time_point> lastPress;
  uint64_t uses = 0;
};

SpareKeys spareKeys(std::vector<uint8_t> codes);

// The spare that carries the keysym, or -1.
int carrying(const SpareKeys &spares, unsigned long keysym);

// Records a press of the spare at `index`.
void pressed(SpareKeys &spares, size_t index, std::chrono::steady_clock::time_point when);

// Which spares to map to which keysym now, for the keysyms that the coming text
// takes from spares, in order: the first is one that no spare carries. Of what the
// spares carry and what is coming, the keysyms needed soonest are kept, as many as
// there are spares; the newcomers take empty spares first, then the least recently
// used. Changes are sorted by keycode, so that neighbours go in one request.
std::vector<std::pair<size_t, unsigned long>> planLending(const SpareKeys &spares,
                                                          std::span<const unsigned long> coming);

}  // namespace platform::x11
