// inputsynth on Linux: commands on standard input become input events on the
// Wayland or X11 desktop that the environment names.
#include <unistd.h>

#include "channel/input.h"
#include "channel/loop.h"
#include "cli/product.h"
#include "platform/linux/choose_desktop.h"

int main(int argc, char **argv) {
  // Before any desktop is opened: --help and --version never touch the display.
  channel::prepareProcess();
  cli::readProductCommandLine(argc, argv);
  platform::Desktop &desktop = platform::chooseDesktop();
  channel::startUp();
  channel::InputEnd end = channel::serve(STDIN_FILENO);
  channel::releaseAtEnd();
  // After the release: the desktop gives back what it borrowed for it.
  desktop.finish();
  return channel::endAs(end);
}
