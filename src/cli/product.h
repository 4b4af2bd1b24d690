// The command line of inputsynth, the same on every desktop it drives.
#pragma once

namespace cli {

struct ProductOptions {
  // --log: a line on standard error for every line dropped, member defaulted and event
  // not created.
  bool log = false;
  // Say which desktop is driven, and why it takes no events, instead of serving.
  bool whichDesktop = false;
};

// Reads it before start-up: --help and --version answer and exit 0; anything else
// unknown ends the process with status 2.
ProductOptions readProductCommandLine(int argc, const char *const *argv);

}  // namespace cli
