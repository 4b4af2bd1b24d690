// Whether input that this process injects reaches the desktop that has the input now.
#pragma once

namespace platform::windows {

// True when the input desktop is the desktop of this process (not the secure desktop
// of a credential prompt or of the lock screen), and the foreground window, if any,
// belongs to a process of no higher integrity level than this one, whose input the
// system would otherwise drop.
bool injectedInputReaches();

}  // namespace platform::windows
