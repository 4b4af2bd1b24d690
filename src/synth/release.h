// Releasing everything held: every button, then every key.
#pragma once

namespace synth {

void reset();

}  // namespace synth
