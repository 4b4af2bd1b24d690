// Single ownership of a Quartz event: released when the owning operation ends.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/quartz/quartz.h"

namespace platform {

struct EventReleaser {
  void operator()(CGEventRef event) const { CFRelease(event); }
};

// Null when the platform could not create the event; the deleter is then not called.
using OwnedEvent = std::unique_ptr<std::remove_pointer_t<CGEventRef>, EventReleaser>;

}  // namespace platform
