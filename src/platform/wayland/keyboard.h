// The virtual keyboard: keys by their evdev codes under the user's keymap, the
// modifier state that goes with them, and text under a keymap of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/text_keys.h"

struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::wayland {

struct Keyboard {
  zwp_virtual_keyboard_v1 *device = nullptr;
  xkb_context *context = nullptr;
  // The keymap that "kd" and "ku" press keys in, its text as uploaded, and the
  // modifier state that the keys pressed in it make.
  xkb_keymap *base = nullptr;
  std::string baseText;
  xkb_state *state = nullptr;
  enum class Uploaded : uint8_t { none, base, text } uploaded = Uploaded::none;
  std::vector<uint32_t> held;  // evdev codes pressed and not released
  TextKeys text;
  std::vector<uint32_t> textHeld;  // the held codes when `text` was laid out
  std::vector<uint32_t> pending;   // text codes to press once the keymap is uploaded
  bool textChanged = false;
};

// Makes the keyboard's keymaps from the keymap the seat uses (its XKB text), or from
// XKB's defaults (the XKB_DEFAULT_* variables) when `seatKeymap` is empty; false when
// neither compiles.
bool prepareKeyboard(Keyboard &keyboard, const std::string &seatKeymap);
void destroyKeyboard(Keyboard &keyboard);

// A press or release of the key with that evdev code in the base keymap, and then
// the modifier state when it changed.
void pressKey(Keyboard &keyboard, uint32_t time, uint32_t evdevCode, bool down);

// Types the keysyms, each a press and release, under the text keymap.
void typeKeysyms(Keyboard &keyboard, uint32_t time, const std::vector<uint32_t> &keysyms);

// Whether some modifier of the base keymap is in effect now.
bool modifiersInEffect(const Keyboard &keyboard);
// Puts the base keymap and its modifier state back in force if text replaced them.
void useBaseKeymap(Keyboard &keyboard);

// Releases every key still pressed and clears the modifier state.
void releaseKeys(Keyboard &keyboard, uint32_t time);

}  // namespace platform::wayland
