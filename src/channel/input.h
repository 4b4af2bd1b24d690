// What the command loop needs of the operating system around its input: the wait for
// and reading of standard input, the controller's ways of ending the process, and the
// time limit on the end. POSIX and Windows each implement it once (posix_input.cpp,
// windows_input.cpp).
#pragma once

#include <chrono>
#include <cstddef>

#include "platform/stopping.h"

namespace channel {

// How long the end may take after a termination request, from the request on: the
// release of what is held and the desktop's finish. A desktop that has not answered
// by then is left behind.
inline constexpr std::chrono::milliseconds kStopLimit{500};
// How long the desktop may take to answer at the end of input, not counting the waits
// of our own (the pacing of lent keys).
inline constexpr std::chrono::milliseconds kEndLimit{5000};
// The exit status when the desktop did not answer in time at the end of input.
inline constexpr int kDesktopSilentStatus = 3;

// Before anything opens a file or a connection: standard input, output and error are
// open (a closed one becomes the null device, so that no connection can take its
// number), and a reader that went away cannot end the process by a broken pipe.
void prepareProcess();

// Standard output as replies need it: each line reaches the reader when it is written.
void prepareOutput();

// From here on a termination request (a signal, a console control event) stops the
// process: no further command starts, the time limit `kStopLimit` starts, and a second
// request ends the process at once.
void catchTermination();

// Waits for the next bytes of input and reads at most `size` of them into `buffer`.
// 0: the input has ended, or the controller asked the process to end.
size_t readInput(int fd, char *buffer, size_t size);

// Whether the controller asked the process to end.
bool terminationRequested();

// Starts the time limit of the end of input: a desktop that does not answer within
// `kEndLimit` is left behind, said with --log, and the process exits with
// `kDesktopSilentStatus`. A termination request replaces it with its own, shorter one.
void limitTheEnd();

// The policy for the desktop's deliberate waits: each holds the time limit of the end
// while it lasts, and it runs anew for its whole length after.
platform::WaitPolicy &waitPolicy();

// Ends the process as that request would have ended it, once everything is released.
[[noreturn]] void endByTermination();

}  // namespace channel
