// Typed text on an X keyboard: each character by its own key and level where the
// keymap has one, else by a spare keycode lent to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/x11/strokes.h"
#include "platform/x11/text_keys.h"

struct _XDisplay;

namespace platform::x11 {

// A client looks a key press up when it reads it, with the keymap it has then: a
// spare keycode may carry another character only once every client has read its
// earlier presses. Clients read at their own pace, which no request tells, so text
// keeps a model of a slow client: one that reads a character every kReadingTime and
// takes kLendingPace more to follow a keymap change. Measured with xterm on a busy
// Xvfb: it lost characters with a pace of 30 ms, none at 45 ms, nor at 120 ms when
// read four times as fast; the pace is twice the least that held (README, X11).
constexpr auto kReadingTime = std::chrono::milliseconds(1);
constexpr auto kLendingPace = std::chrono::milliseconds(100);

struct TextKeyboard {
  int xkbEvent = -1;  // the first XKB event code; -1: no XKB
  bool keymapKnown = false;
  Keymap keymap;
  Strokes strokes;
  uint8_t strokesLocked = 0;  // the locked modifiers `strokes` were made for
  SpareKeys spares;
  std::vector<uint8_t> reserved;  // keycodes of keys that commands press: never lent
  // Requests of ours that changed the keymap: their notifications need no reading.
  std::vector<unsigned long> ownChanges;
  bool lent = false;  // some spare carries a character
  std::chrono::steady_clock::time_point lastText;
  // When the slow client will have read every character typed so far.
  std::chrono::steady_clock::time_point readBy;
  char16_t pendingHigh = 0;
  uint64_t keymapChanges = 0;  // requests of ours that changed the keymap
};

// Asks the server to tell of keymap changes; `reserved` are the keycodes of the keys
// that "kd" presses.
void watchKeyboard(TextKeyboard &keyboard, _XDisplay *display, std::vector<uint8_t> reserved);

// Types one piece of text. `held` are the keycodes that the controller holds down:
// its modifiers are let go of for the text and held again after it.
void typeText(TextKeyboard &keyboard, _XDisplay *display, std::u16string_view units,
              const std::vector<uint8_t> &held);

// Gives every lent keycode back to the keymap.
void giveBack(TextKeyboard &keyboard, _XDisplay *display);

}  // namespace platform::x11
