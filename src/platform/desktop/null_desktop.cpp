// The null desktop's clock: the system's wall clock, as click counting still needs one.
#include "platform/desktop/null_desktop.h"

#include <chrono>

namespace platform {

double NullDesktop::wallClock() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

}  // namespace platform
