// inputsynth on Windows: commands on standard input become input on the desktop.
#include <cstdio>

#include "channel/loop.h"
#include "platform/windows/windows_desktop.h"

int main() {
  static platform::windows::WindowsDesktop windows;
  platform::installDesktop(&windows);
  channel::startUp();
  return channel::serve(_fileno(stdin));
}
