// Gives keycodes keysyms of a key type, or takes their keysyms away, in one request:
// one keymap change, which every client on the display reads again.
#pragma once

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace platform::x11 {

struct KeyWrite {
  uint8_t code = 0;
  std::vector<unsigned long> keysyms;  // one group, a keysym a level; empty: none
};

// `type` is the index of the key type in the server's keymap. The serials of the
// requests that change the keymap; none when the server has no XKB keymap to change.
std::vector<unsigned long> writeKeys(_XDisplay *display, uint16_t type,
                                     const std::vector<KeyWrite> &keys);

}  // namespace platform::x11
