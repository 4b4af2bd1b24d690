// Typed text on an X keyboard: each character by its own key and level where the
// keymap has one, else by a spare keycode lent to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/x11/keymap_readers.h"
#include "platform/x11/ping.h"
#include "platform/x11/strokes.h"
#include "platform/x11/text_keys.h"

struct _XDisplay;

namespace platform::x11 {

// A client looks a key press up when it reads it, with the keymap it fetched after the
// last change it was told of: a spare keycode may carry another character only once
// every client that reads the keyboard has fetched the keymap since the change after
// which the keycode was last pressed. The client with the keyboard focus has caught up
// once it answers a ping sent behind the presses (pingFocus). Where the server shows the
// clients' requests the others are watched (KeymapReaders); a reader that has not
// fetched within kCatchUpLimit is taken for one that does not read the keyboard.
// Where neither can be seen, a keycode is remapped kLendingPace after its last press.
constexpr auto kCatchUpLimit = std::chrono::seconds(1);
constexpr auto kLendingPace = std::chrono::milliseconds(100);

struct TextKeyboard {
  int xkbEvent = -1;  // the first XKB event code; -1: no XKB
  bool keymapKnown = false;
  Keymap keymap;
  Strokes strokes;
  uint8_t strokesLocked = 0;  // the locked modifiers `strokes` were made for
  SpareKeys spares;
  std::optional<SpareType> spareType;  // the key type of lent keycodes; none: no lending
  std::vector<uint8_t> reserved;       // keycodes of keys that commands press: never lent
  // Requests of ours that changed the keymap: their notifications need no reading.
  std::vector<unsigned long> ownChanges;
  bool lent = false;  // some spare carries a character
  KeymapReaders readers;
  Pinger pinger;
  WaitPolicy *waits = nullptr;  // told of each wait for the clients
  bool readersTried = false;
  uint64_t change = 0;  // the number of our last keymap change, as the readers count
  std::chrono::steady_clock::time_point lastLentPress;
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

// Gives every lent keycode back to the keymap, once the readers have caught up with
// the last presses of lent keycodes (kCatchUpLimit after them at most).
void giveBack(TextKeyboard &keyboard, _XDisplay *display);

}  // namespace platform::x11
