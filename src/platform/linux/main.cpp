// inputsynth on Linux: commands on standard input become input events on the
// Wayland or X11 desktop that the environment names.
#include <unistd.h>

#include "channel/loop.h"
#include "platform/linux/choose_desktop.h"

int main() {
  platform::chooseDesktop();
  channel::startUp();
  return channel::serve(STDIN_FILENO);
}
