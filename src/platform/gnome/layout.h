// The keysyms that the layout in use types: the compositor types a keysym only where
// a key of its current layout carries it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace platform::gnome {

// The keymap that the compositor gives its Wayland clients (XKB's text form), read from
// the seat's keyboard; empty where there is no Wayland connection or no keyboard.
std::string seatKeymap();

// The keymap of an XKB layout, variant and options (the evdev rules, a pc105
// keyboard) in the same text form; empty where it does not compile.
std::string keymapOf(const std::string &layout, const std::string &variant,
                     const std::string &options);

// The keysyms of the first layout of the keymap, at the levels that Shift and the
// third-level key reach; XKB's defaults where `keymap` is empty or does not compile.
std::unordered_set<uint32_t> layoutKeysyms(const std::string &keymap);

// A key of the first layout and the modifiers that reach the level of a keysym on it.
struct LayoutKey {
  uint32_t evdevCode;
  bool shift;
  bool levelThree;
  // A letter whose case Caps Lock turns (its first two levels a lower and upper case);
  // and whether Shift changes what the key types at this level's third-level state.
  bool caseLetter = false;
  bool shiftMatters = true;
};

// Every keysym of the first layout that Shift and the third-level key reach, on the
// lowest key and level that types it; the third-level key itself under
// ISO_Level3_Shift. XKB's defaults where `keymap` is empty or does not compile.
std::unordered_map<uint32_t, LayoutKey> layoutKeys(const std::string &keymap);

// The keysym of the layout that types the code point, as the layout names it (a
// keymap names the euro sign EuroSign, not by its code point); 0 when no key of the
// layout types it.
uint32_t layoutKeysymFor(const std::unordered_set<uint32_t> &layout, char32_t codePoint);

}  // namespace platform::gnome
