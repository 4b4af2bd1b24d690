// The virtual keyboard's keys, modifiers and keymap. The compositor hands a keymap
// change to the focused client in order with the keys around it; an X client under
// Xwayland instead reads its keys under the keymap the server has when it gets to
// them, which is why a lent code is the only thing that a keymap change alters.
#include "platform/wayland/keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// XKB numbers keys as the Linux input codes plus 8.
constexpr uint32_t kXkbKeycodeOffset = 8;
// How long an X client under Xwayland may take to read keys before a code that it
// reads is lent anew: Xwayland compiles each keymap, and the client looks its keys up
// in whatever keymap the server has when it gets to them. No Wayland client tells
// when it got there, so this is a measured time (a fresh xterm under sway's Xwayland
// read the first characters of a long mixed text wrong at 50 and 100 ms, none at 150;
// twice that for a busy machine), and it is paid only by a text of more distinct
// characters than there are codes to lend. Where the X client with the focus answers
// a ping instead, its answer is the time it took (an X client of GTK3 on 2 cores read
// characters wrong after the pause).
constexpr auto kRelendPause = std::chrono::milliseconds(300);
// How long the answer to a ping may take before the pause decides.
constexpr auto kAnswerLimit = std::chrono::seconds(1);
// Characters typed together before the flow looks at the clients.
constexpr size_t kPieceCharacters = 32;

void upload(Keyboard &keyboard, const std::string &keymap) {
  int fd = memfd_create("inputsynth-keymap", MFD_CLOEXEC);
  if (fd < 0) return;
  // The compositor reads the text with its terminating NUL.
  size_t size = keymap.size() + 1;
  const char *data = keymap.c_str();
  for (size_t done = 0; done < size;) {
    ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) {
      close(fd);
      return;
    }
    done += static_cast<size_t>(wrote);
  }
  zwp_virtual_keyboard_v1_keymap(keyboard.device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<uint32_t>(size));
  close(fd);  // the request carries its own copy
}

// A new keymap starts its clients with no modifier in effect, but the compositor
// rebuilds its own state from the keys held and passes a modifiers request on only
// when it changes that state: so all clear after every upload, and the held set once
// the text is typed, each reach the client.
void clearModifiers(Keyboard &keyboard) {
  zwp_virtual_keyboard_v1_modifiers(keyboard.device, 0, 0, 0, 0);
}

void sendModifiers(Keyboard &keyboard) {
  zwp_virtual_keyboard_v1_modifiers(
      keyboard.device, xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_DEPRESSED),
      xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_LOCKED),
      xkb_state_serialize_layout(keyboard.state, XKB_STATE_LAYOUT_EFFECTIVE));
}

bool modifiersInEffect(const Keyboard &keyboard) {
  return xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_EFFECTIVE) != 0 ||
         xkb_state_serialize_layout(keyboard.state, XKB_STATE_LAYOUT_EFFECTIVE) != 0;
}

// Uploads the keymap if a code was lent anew, then presses and releases the codes
// that waited for it.
void typePending(Keyboard &keyboard, uint32_t time) {
  if (keyboard.pending.empty()) return;
  if (keyboard.evictedTypedAt) {
    // The keys typed before are on their way to every client, then the pause, or the
    // answer of the X client that reads them.
    wl_display_roundtrip(keyboard.display);
    auto now = std::chrono::steady_clock::now();
    bool answered = keyboard.xClientCaughtUp && keyboard.xClientCaughtUp(now + kAnswerLimit);
    if (!answered) std::this_thread::sleep_until(*keyboard.evictedTypedAt + kRelendPause);
    keyboard.evictedTypedAt.reset();
  }
  if (keyboard.textChanged) {
    upload(keyboard, textKeymap(keyboard.baseText, keyboard.base, keyboard.text));
    clearModifiers(keyboard);
    keyboard.textChanged = false;
  }
  for (size_t index : keyboard.pending) {
    uint32_t evdevCode = keyboard.text.codes[index] - kXkbKeycodeOffset;
    zwp_virtual_keyboard_v1_key(keyboard.device, time, evdevCode, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard.device, time, evdevCode, WL_KEYBOARD_KEY_STATE_RELEASED);
  }
  wl_display_flush(keyboard.display);
  auto sent = std::chrono::steady_clock::now();
  for (size_t index : keyboard.pending) keyboard.typedAt[index] = sent;
  unsigned events = static_cast<unsigned>(2 * keyboard.pending.size());
  keyboard.pending.clear();
  keyboard.text.uploadedAt = keyboard.text.uses;
  keysWritten(keyboard.flow, events);
}

}  // namespace

bool prepareKeyboard(Keyboard &keyboard, const std::string &seatKeymap) {
  keyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (keyboard.context == nullptr) return false;
  if (!seatKeymap.empty()) {
    keyboard.base =
        xkb_keymap_new_from_string(keyboard.context, seatKeymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                   XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  if (keyboard.base == nullptr) {
    keyboard.base =
        xkb_keymap_new_from_names(keyboard.context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  if (keyboard.base == nullptr) return false;
  char *text = xkb_keymap_get_as_string(keyboard.base, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr) return false;
  keyboard.baseText = text;
  std::free(text);
  keyboard.text = textKeys(lendableCodes(keyboard.base));
  keyboard.typedAt.assign(keyboard.text.codes.size(), {});
  keyboard.state = xkb_state_new(keyboard.base);
  return keyboard.state != nullptr;
}

void destroyKeyboard(Keyboard &keyboard) {
  stopFlow(keyboard.flow);
  if (keyboard.device != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard.device);
  if (keyboard.state != nullptr) xkb_state_unref(keyboard.state);
  if (keyboard.base != nullptr) xkb_keymap_unref(keyboard.base);
  if (keyboard.context != nullptr) xkb_context_unref(keyboard.context);
  keyboard = Keyboard{};
}

void uploadKeymap(Keyboard &keyboard) {
  upload(keyboard, textKeymap(keyboard.baseText, keyboard.base, keyboard.text));
  clearModifiers(keyboard);
  sendModifiers(keyboard);
  keyboard.textChanged = false;
}

void pressKey(Keyboard &keyboard, uint32_t time, uint32_t evdevCode, bool down) {
  auto held = std::find(keyboard.held.begin(), keyboard.held.end(), evdevCode);
  bool wasHeld = held != keyboard.held.end();
  zwp_virtual_keyboard_v1_key(
      keyboard.device, time, evdevCode,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  keysWritten(keyboard.flow, 1);
  // A press of a held key repeats it and a release of a free one changes nothing:
  // the modifier state follows the changes only.
  if (down == wasHeld) return;
  if (down) {
    keyboard.held.push_back(evdevCode);
  } else {
    keyboard.held.erase(held);
  }
  auto changed = xkb_state_update_key(keyboard.state, evdevCode + kXkbKeycodeOffset,
                                      down ? XKB_KEY_DOWN : XKB_KEY_UP);
  if (changed != 0) sendModifiers(keyboard);
}

void typeKeysyms(Keyboard &keyboard, uint32_t time, const std::vector<uint32_t> &keysyms) {
  // The held modifiers mean nothing to text: it types as if none were held (a locked
  // Caps Lock would make capitals of the lent characters).
  bool modifiers = modifiersInEffect(keyboard);
  if (modifiers) clearModifiers(keyboard);
  for (uint32_t keysym : keysyms) {
    auto key = chooseTextKey(keyboard.text, keysym);
    if (!key) {
      typePending(keyboard, time);
      key = chooseTextKey(keyboard.text, keysym);
      if (!key) break;  // no code to lend
    }
    keyboard.textChanged = keyboard.textChanged || key->remap;
    if (key->evicted) {
      auto typed = keyboard.typedAt[key->index];
      keyboard.evictedTypedAt = std::max(keyboard.evictedTypedAt.value_or(typed), typed);
    }
    keyboard.pending.push_back(key->index);
    if (keyboard.pending.size() >= kPieceCharacters) typePending(keyboard, time);
  }
  typePending(keyboard, time);
  if (modifiers) sendModifiers(keyboard);
}

void releaseKeys(Keyboard &keyboard, uint32_t time) {
  if (keyboard.device == nullptr) return;
  std::vector<uint32_t> held = keyboard.held;
  for (uint32_t code : held) pressKey(keyboard, time, code, false);
  clearModifiers(keyboard);
}

}  // namespace platform::wayland
