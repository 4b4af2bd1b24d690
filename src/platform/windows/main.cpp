// inputsynth on Windows: commands on standard input become input on the desktop.
#include <cstdio>

#include "channel/diagnostics.h"
#include "channel/input.h"
#include "channel/loop.h"
#include "cli/product.h"
#include "platform/windows/windows_desktop.h"

int main(int argc, char **argv) {
  // Before the desktop is opened: --help and --version touch nothing.
  channel::prepareProcess();
  cli::ProductOptions options = cli::readProductCommandLine(argc, argv);
  channel::logging = options.log;
  static platform::windows::WindowsDesktop windows;
  platform::installDesktop(&windows);
  if (options.whichDesktop) {
    bool takes = windows.accessibilityTrusted(false);
    std::printf("windows: %s\n", takes ? "on this Windows desktop"
                                       : "injected input does not reach the input desktop now");
    return takes ? 0 : 1;
  }
  channel::startUp();
  channel::InputEnd end = channel::serve(_fileno(stdin));
  channel::releaseAtEnd();
  windows.finish();
  return channel::endAs(end);
}
