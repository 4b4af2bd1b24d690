// Lending spare keycodes to text: as few remappings as the coming text allows.
#include "platform/x11/text_keys.h"

#include <algorithm>
#include <limits>

namespace platform::x11 {

SpareKeys spareKeys(std::vector<uint8_t> codes, size_t levels) {
  std::sort(codes.begin(), codes.end());
  SpareKeys spares;
  spares.levels = levels;
  size_t slots = codes.size() * levels;
  spares.keysyms.assign(slots, 0);
  spares.lastUse.assign(slots, 0);
  spares.lastPress.assign(slots, {});
  spares.pressedAfter.assign(slots, 0);
  spares.codes = std::move(codes);
  return spares;
}

int carrying(const SpareKeys &spares, unsigned long keysym) {
  for (size_t i = 0; i < spares.keysyms.size(); ++i) {
    if (spares.keysyms[i] == keysym) return static_cast<int>(i);
  }
  return -1;
}

void pressed(SpareKeys &spares, size_t index, std::chrono::steady_clock::time_point when,
             uint64_t change) {
  spares.lastUse[index] = ++spares.uses;
  spares.lastPress[index] = when;
  spares.pressedAfter[index] = change;
}

std::vector<std::pair<size_t, unsigned long>> planLending(const SpareKeys &spares,
                                                          std::span<const unsigned long> coming) {
  constexpr size_t kNever = std::numeric_limits<size_t>::max();
  auto nextUse = [&](unsigned long keysym) {
    auto at = std::find(coming.begin(), coming.end(), keysym);
    return at == coming.end() ? kNever : static_cast<size_t>(at - coming.begin());
  };
  // Every keysym in play with the position of its next use; on a tie, what a slot
  // carries before what none does, and the most recently used first.
  struct Candidate {
    size_t next;
    bool carried;
    uint64_t lastUse;
    unsigned long keysym;
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < spares.keysyms.size(); ++i) {
    unsigned long keysym = spares.keysyms[i];
    if (keysym != 0) candidates.push_back({nextUse(keysym), true, spares.lastUse[i], keysym});
  }
  for (size_t i = 0; i < coming.size(); ++i) {
    bool seen = std::find(coming.begin(), coming.begin() + static_cast<ptrdiff_t>(i), coming[i]) !=
                coming.begin() + static_cast<ptrdiff_t>(i);
    if (!seen && carrying(spares, coming[i]) < 0) candidates.push_back({i, false, 0, coming[i]});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
    if (a.next != b.next) return a.next < b.next;
    if (a.carried != b.carried) return a.carried;
    return a.lastUse > b.lastUse;
  });
  size_t slots = spares.keysyms.size();
  if (candidates.size() > slots) candidates.resize(slots);

  // Slots whose keysym is not kept, empty ones first, then the least recently used.
  std::vector<size_t> free;
  for (size_t i = 0; i < slots; ++i) {
    bool kept = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate &c) {
      return c.carried && c.keysym == spares.keysyms[i];
    });
    if (!kept) free.push_back(i);
  }
  std::stable_sort(free.begin(), free.end(), [&](size_t a, size_t b) {
    bool emptyA = spares.keysyms[a] == 0, emptyB = spares.keysyms[b] == 0;
    return emptyA != emptyB ? emptyA : spares.lastUse[a] < spares.lastUse[b];
  });

  std::vector<std::pair<size_t, unsigned long>> changes;
  size_t slot = 0;
  for (const Candidate &c : candidates) {
    if (c.carried || c.next == kNever) continue;
    if (slot == free.size()) break;
    changes.emplace_back(free[slot++], c.keysym);
  }
  std::sort(changes.begin(), changes.end());
  return changes;
}

}  // namespace platform::x11
