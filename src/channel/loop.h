// The process from start-up to exit: ready line, command loop, release at the end.
#pragma once

namespace channel {

// Start-up steps 1 to 6, in order: line-buffered output, the event source, the
// starting state, the options, the prompting check, the "ready" line.
void startUp();

// Serves the command stream on `inputFd` until it ends (or a termination signal
// arrives), then releases everything held. Returns the exit status.
int serve(int inputFd);

// Runs once after that final release, also on the way out by a termination signal:
// the desktop's last chance to give back what it borrowed. Null: nothing to do.
extern void (*atEnd)();

}  // namespace channel
