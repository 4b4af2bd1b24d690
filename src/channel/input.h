// What the command loop needs of the operating system around its input: the wait for
// and reading of standard input, and the controller's ways of ending the process.
// POSIX and Windows each implement it once (posix_input.cpp, windows_input.cpp).
#pragma once

#include <cstddef>

namespace channel {

// Standard output as replies need it: each line reaches the reader when it is written.
void prepareOutput();

// From here on, the controller's ways of ending the process (termination signals,
// console control events) are only recorded and answered between commands.
void catchTermination();

// Waits for the next bytes of input and reads at most `size` of them into `buffer`.
// 0: the input has ended, or the controller asked the process to end.
size_t readInput(int fd, char *buffer, size_t size);

// Whether the controller asked the process to end, also just before the input ended.
bool terminationRequested();

// Ends the process as that request would have ended it, once everything is released.
[[noreturn]] void endByTermination();

}  // namespace channel
