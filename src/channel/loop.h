// The process from start-up to exit: ready line, command loop, release at the end.
#pragma once

#include <cstdint>

namespace channel {

// Start-up steps 1 to 6, in order: line-buffered output, the event source, the
// starting state, the options, the prompting check, the "ready" line.
void startUp();

// How the command stream ended: its end, or the controller's request to end the
// process (a termination signal or console control event).
enum class InputEnd : uint8_t { endOfInput, termination };

// Serves the command stream on `inputFd` until it ends or a termination request
// arrives; holds whatever was held then.
[[nodiscard]] InputEnd serve(int inputFd);

// The final release once the input has ended: every held button and key, within the
// time limit of the end (channel/input.h), which goes on through the desktop's finish.
void releaseAtEnd();

// The process's end after the release and the desktop's finish: by the signal that
// ended the input (or came since), else the exit status 0.
int endAs(InputEnd end);

}  // namespace channel
