// inputsynth on Windows: commands on standard input become input on the desktop.
#include <cstdio>

#include "channel/input.h"
#include "channel/loop.h"
#include "cli/product.h"
#include "platform/windows/windows_desktop.h"

int main(int argc, char **argv) {
  // Before the desktop is opened: --help and --version touch nothing.
  channel::prepareProcess();
  cli::readProductCommandLine(argc, argv);
  static platform::windows::WindowsDesktop windows;
  platform::installDesktop(&windows);
  channel::startUp();
  channel::InputEnd end = channel::serve(_fileno(stdin));
  channel::releaseAtEnd();
  windows.finish();
  return channel::endAs(end);
}
