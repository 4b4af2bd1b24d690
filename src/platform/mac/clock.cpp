// The wall clock on macOS: Core Foundation's absolute time, counted from 1970.
#include "platform/clock.h"

#include <CoreFoundation/CoreFoundation.h>

namespace platform {

double wallClock() { return CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970; }

}  // namespace platform
