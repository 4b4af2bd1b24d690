// inputsynth: commands on standard input become input events on the desktop.
#include <unistd.h>

#include "channel/input.h"
#include "channel/loop.h"
#include "cli/product.h"

int main(int argc, char **argv) {
  channel::prepareProcess();
  cli::readProductCommandLine(argc, argv);
  channel::startUp();
  channel::InputEnd end = channel::serve(STDIN_FILENO);
  channel::releaseAtEnd();
  return channel::endAs(end);
}
