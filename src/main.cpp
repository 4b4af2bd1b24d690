// inputsynth: commands on standard input become input events on the desktop.
#include <unistd.h>

#include <cstdio>

#include "channel/diagnostics.h"
#include "channel/input.h"
#include "channel/loop.h"
#include "cli/product.h"
#include "platform/quartz/quartz.h"

int main(int argc, char **argv) {
  channel::prepareProcess();
  cli::ProductOptions options = cli::readProductCommandLine(argc, argv);
  channel::logging = options.log;
  if (options.whichDesktop) {
    // The one desktop there is; it takes events once the permission is granted.
    bool trusted = AXIsProcessTrusted() != 0;
    std::printf("mac: %s\n", trusted ? "on this Mac's desktop"
                                     : "this Mac has not granted the Accessibility permission");
    return trusted ? 0 : 1;
  }
  channel::startUp();
  channel::InputEnd end = channel::serve(STDIN_FILENO);
  channel::releaseAtEnd();
  return channel::endAs(end);
}
