// On macOS nothing is held between commands.
#include "platform/idle.h"

namespace platform {

void inputIdle() {}

}  // namespace platform
