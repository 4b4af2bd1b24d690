// The command line of inputsynth, the same on every desktop it drives.
#pragma once

namespace cli {

// Reads it before start-up: --log turns the diagnostics on; --help and --version
// answer and exit 0; anything else ends the process with status 2.
void readProductCommandLine(int argc, const char *const *argv);

}  // namespace cli
