// Keys and text: presses and releases by virtual key code, and typed Unicode text.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/quartz/quartz.h"

namespace synth {

// The most UTF-16 units that one text event carries.
inline constexpr size_t kTextChunkUnits = 20;

// Presses (down) or releases one key; a modifier key goes out as a flags-changed
// event carrying exactly the held-modifier flags after the change.
void key(CGKeyCode code, bool down);
// Types UTF-8 text as press-and-release pairs that carry it in chunks of UTF-16 units;
// a surrogate pair is never split between two chunks. Touches no held key. Once a
// stop is requested (platform/stopping.h) no further chunk goes out.
void typeText(std::string_view text);

}  // namespace synth
