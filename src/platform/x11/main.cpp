// inputsynth on Linux: commands on standard input become input events on the X
// display that Xlib finds by default.
#include <unistd.h>

#include "channel/loop.h"
#include "cli/product.h"
#include "platform/x11/x11_desktop.h"

int main(int argc, char **argv) {
  cli::readProductCommandLine(argc, argv);
  static platform::x11::X11Desktop x11(nullptr);
  platform::installDesktop(&x11);
  channel::atEnd = [] { x11.finish(); };
  channel::startUp();
  return channel::serve(STDIN_FILENO);
}
