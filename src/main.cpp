// inputsynth: commands on standard input become input events on the desktop.
#include <unistd.h>

#include "channel/loop.h"

int main() {
  channel::startUp();
  return channel::serve(STDIN_FILENO);
}
