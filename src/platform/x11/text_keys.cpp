// The rotation of the spare keycodes that type text.
#include "platform/x11/text_keys.h"

#include <utility>

namespace platform::x11 {

SpareKeys spareKeys(std::vector<uint8_t> codes) {
  SpareKeys spares;
  spares.keysyms.assign(codes.size(), 0);
  spares.lastUse.assign(codes.size(), 0);
  spares.codes = std::move(codes);
  return spares;
}

SpareChoice chooseSpare(SpareKeys &spares, unsigned long keysym) {
  size_t oldest = 0;
  for (size_t i = 0; i < spares.codes.size(); ++i) {
    if (spares.keysyms[i] == keysym) {
      spares.lastUse[i] = ++spares.uses;
      return {i, false};
    }
    if (spares.lastUse[i] < spares.lastUse[oldest]) oldest = i;
  }
  spares.keysyms[oldest] = keysym;
  spares.lastUse[oldest] = ++spares.uses;
  return {oldest, true};
}

}  // namespace platform::x11
