// The virtual keyboard: keys by their evdev codes under the user's keymap, the
// modifier state that goes with them, and text typed on codes of that keymap that
// no key of ours presses, lent to the characters.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/flow.h"
#include "platform/wayland/text_keys.h"

struct wl_display;
struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::wayland {

struct Keyboard {
  wl_display *display = nullptr;
  zwp_virtual_keyboard_v1 *device = nullptr;
  xkb_context *context = nullptr;
  // The user's keymap, its text, and the modifier state that the keys pressed in it
  // make.
  xkb_keymap *base = nullptr;
  std::string baseText;
  xkb_state *state = nullptr;
  std::vector<uint32_t> held;  // evdev codes pressed and not released
  TextKeys text;
  // When each code of `text` was last sent, pressed and released.
  std::vector<std::chrono::steady_clock::time_point> typedAt;
  std::vector<size_t> pending;  // codes of `text` to press once the keymap is uploaded
  bool textChanged = false;     // a code was lent anew since the last upload
  // The latest time at which a code lent anew since then typed another character.
  std::optional<std::chrono::steady_clock::time_point> evictedTypedAt;
  // Whether the X client with the keyboard focus under Xwayland has handled every key
  // passed to it so far, asked until the time given; empty where it cannot be asked.
  std::function<bool(std::chrono::steady_clock::time_point)> xClientCaughtUp;
  // What keeps the keys within what the clients read.
  Flow flow;
};

// Makes the keyboard's keymaps from the keymap the seat uses (its XKB text), or from
// XKB's defaults (the XKB_DEFAULT_* variables) when `seatKeymap` is empty; false when
// neither compiles.
bool prepareKeyboard(Keyboard &keyboard, const std::string &seatKeymap);
void destroyKeyboard(Keyboard &keyboard);

// Uploads the keymap, with the codes lent so far, and the modifier state.
void uploadKeymap(Keyboard &keyboard);

// A press or release of the key with that evdev code, and then the modifier state
// when it changed.
void pressKey(Keyboard &keyboard, uint32_t time, uint32_t evdevCode, bool down);

// Types the keysyms, each a press and release of a lent code, with no modifier in
// effect; the held modifiers are in effect again afterwards.
void typeKeysyms(Keyboard &keyboard, uint32_t time, const std::vector<uint32_t> &keysyms);

// Releases every key still pressed and clears the modifier state.
void releaseKeys(Keyboard &keyboard, uint32_t time);

}  // namespace platform::wayland
