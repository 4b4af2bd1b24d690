// The wall clock as a platform service, so that tests can set the time.
#pragma once

namespace platform {

// Seconds since 1970-01-01 00:00 UTC, with sub-second resolution; not monotonic.
double wallClock();

}  // namespace platform
