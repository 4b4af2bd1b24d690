// inputsynth on Linux: commands on standard input become input events on the
// desktop that the environment names (choose_desktop.h).
#include <unistd.h>

#include <cstdio>

#include "channel/diagnostics.h"
#include "channel/input.h"
#include "channel/loop.h"
#include "cli/product.h"
#include "platform/linux/choose_desktop.h"

namespace {

// One line, "NAME: what it drives" or "NAME: why it takes no events", for whoever
// starts inputsynth only here (make run); status 0 when the desktop takes events.
int sayChoice(const platform::Choice &choice) {
  bool takes = choice.desktop.accessibilityTrusted(false);
  std::printf("%s: %s\n", choice.name, takes ? choice.drives.c_str() : choice.refused.c_str());
  choice.desktop.finish();
  return takes ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  // Before any desktop is opened: --help and --version never touch the display.
  channel::prepareProcess();
  cli::ProductOptions options = cli::readProductCommandLine(argc, argv);
  channel::logging = options.log;
  platform::Choice choice = platform::chooseDesktop({channel::notes(), &channel::waitPolicy()});
  if (options.whichDesktop) return sayChoice(choice);
  // The one desktop that the Quartz calls reach from here on.
  platform::installDesktop(&choice.desktop);
  channel::startUp();
  channel::InputEnd end = channel::serve(STDIN_FILENO);
  channel::releaseAtEnd();
  // After the release: the desktop gives back what it borrowed for it.
  choice.desktop.finish();
  return channel::endAs(end);
}
