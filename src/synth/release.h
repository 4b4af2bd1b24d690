// Releasing everything held: every button, then every key.
#pragma once

#include "channel/command.h"

namespace synth {

void reset();
void handleReset(const channel::Command &command);

}  // namespace synth
