// reset: releases what is held. Buttons and keys arrive with later work; until
// then nothing can be held, so there is nothing to release.
#include "synth/release.h"

namespace synth {

void reset() {}

void handleReset(const channel::Command &) { reset(); }

}  // namespace synth
