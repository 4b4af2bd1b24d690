// The keycodes that text lent, recorded on the X server itself: a run that is killed
// cannot give them back, and the next start finds there what it left.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct _XDisplay;

namespace platform::x11 {

struct LentCode {
  uint8_t code = 0;
  std::vector<unsigned long> keysyms;  // what it may carry; none: given back
};

// Before the keymap change that lends them, and after the one that gives them back:
// these keycodes of ours carry only keysyms of these (before a change, both what they
// carried and what they will carry). One record for every process on
// the server; the entries of each are kept apart by a window it owns, which the
// server destroys when the process's connection ends.
void recordLending(_XDisplay *display, std::span<const LentCode> codes);

// At start: every keycode that a process now gone left lent, and that still carries
// only what it lent (a change of a user's own stays), is given back; its entries are
// forgotten. Returns the keycodes given back.
std::vector<uint8_t> giveBackWhatTheGoneLeft(_XDisplay *display);

}  // namespace platform::x11
