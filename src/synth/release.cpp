// Releasing everything held, also at the end: every held button, then every held
// key, each released exactly as a single release of it would be.
#include "synth/release.h"

#include <cstdint>
#include <set>

#include "synth/buttons.h"
#include "synth/keys.h"
#include "synth/state.h"

namespace synth {

void reset() {
  // Button-up events go out while the modifier keys are still held, so they carry
  // their flags, as a release by hand in the middle of a modified drag would.
  const std::set<int64_t> buttons = state.buttonsDown;
  for (int64_t button : buttons) mouseUp(button, state.pos);

  // Ordinary keys before modifier keys: a held shortcut is let go as a hand lets go
  // of it, its key-up still carrying the modifiers that went with its key-down.
  const std::set<CGKeyCode> keys = state.keysDown;
  for (bool modifiers : {false, true}) {
    for (CGKeyCode code : keys) {
      if ((state.modifierFlags.count(code) != 0) == modifiers) key(code, false);
    }
  }
}

}  // namespace synth
