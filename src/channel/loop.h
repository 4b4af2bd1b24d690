// The process from start-up to exit: ready line, command loop, release at the end.
#pragma once

namespace channel {

// Start-up steps 1 to 6, in order: line-buffered output, the event source, the
// starting state, the options, the prompting check, the "ready" line.
void startUp();

// Serves the command stream on `inputFd` until it ends (or a termination signal
// arrives), then releases everything held. Returns the exit status.
int serve(int inputFd);

}  // namespace channel
