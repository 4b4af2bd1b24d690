// inputsynth: commands on standard input become input events on the desktop.
#include <unistd.h>

#include "channel/loop.h"
#include "cli/product.h"

int main(int argc, char **argv) {
  cli::readProductCommandLine(argc, argv);
  channel::startUp();
  return channel::serve(STDIN_FILENO);
}
