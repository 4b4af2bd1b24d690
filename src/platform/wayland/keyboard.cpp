// The virtual keyboard's keys, modifiers and keymaps. The compositor hands a keymap
// change to the focused client in order with the keys around it, so a client that
// reads late still reads each key under the keymap it was pressed in.
#include "platform/wayland/keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// XKB numbers keys as the Linux input codes plus 8.
constexpr uint32_t kXkbKeycodeOffset = 8;
// The codes that text lends: those of X's keycode range (an X client under
// XWayland knows no others) above the first one, which no keyboard sends.
constexpr uint32_t kFirstTextKeycode = 9;
constexpr uint32_t kLastTextKeycode = 255;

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

void sendModifiers(Keyboard &keyboard) {
  zwp_virtual_keyboard_v1_modifiers(
      keyboard.device, xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_DEPRESSED),
      xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_LOCKED),
      xkb_state_serialize_layout(keyboard.state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Uploads the text keymap if it is not in force or lent a code anew, then presses
// and releases the codes that waited for it.
void typePending(Keyboard &keyboard, uint32_t time) {
  if (keyboard.pending.empty()) return;
  if (keyboard.uploaded != Keyboard::Uploaded::text || keyboard.textChanged) {
    upload(keyboard, textKeymap(keyboard.text));
    // The held modifiers mean nothing to text: it types as if none were held.
    zwp_virtual_keyboard_v1_modifiers(keyboard.device, 0, 0, 0, 0);
    keyboard.uploaded = Keyboard::Uploaded::text;
    keyboard.textChanged = false;
  }
  for (uint32_t code : keyboard.pending) {
    uint32_t evdevCode = code - kXkbKeycodeOffset;
    zwp_virtual_keyboard_v1_key(keyboard.device, time, evdevCode, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard.device, time, evdevCode, WL_KEYBOARD_KEY_STATE_RELEASED);
  }
  keyboard.pending.clear();
  keyboard.text.uploadedAt = keyboard.text.uses;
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
  keyboard.state = xkb_state_new(keyboard.base);
  return keyboard.state != nullptr;
}

void destroyKeyboard(Keyboard &keyboard) {
  if (keyboard.device != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard.device);
  if (keyboard.state != nullptr) xkb_state_unref(keyboard.state);
  if (keyboard.base != nullptr) xkb_keymap_unref(keyboard.base);
  if (keyboard.context != nullptr) xkb_context_unref(keyboard.context);
  keyboard = Keyboard{};
}

void useBaseKeymap(Keyboard &keyboard) {
  if (keyboard.uploaded == Keyboard::Uploaded::base) return;
  upload(keyboard, keyboard.baseText);
  // A new keymap starts its clients with no modifier in effect.
  sendModifiers(keyboard);
  keyboard.uploaded = Keyboard::Uploaded::base;
}

bool modifiersInEffect(const Keyboard &keyboard) {
  return xkb_state_serialize_mods(keyboard.state, XKB_STATE_MODS_EFFECTIVE) != 0 ||
         xkb_state_serialize_layout(keyboard.state, XKB_STATE_LAYOUT_EFFECTIVE) != 0;
}

void pressKey(Keyboard &keyboard, uint32_t time, uint32_t evdevCode, bool down) {
  useBaseKeymap(keyboard);
  auto held = std::find(keyboard.held.begin(), keyboard.held.end(), evdevCode);
  bool wasHeld = held != keyboard.held.end();
  zwp_virtual_keyboard_v1_key(
      keyboard.device, time, evdevCode,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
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
  std::vector<uint32_t> held;
  for (uint32_t code : keyboard.held) held.push_back(code + kXkbKeycodeOffset);
  std::sort(held.begin(), held.end());
  if (keyboard.text.codes.empty() || held != keyboard.textHeld) {
    // Held codes are kept out: pressing one again would end nothing and repeat it.
    keyboard.text = textKeys(kFirstTextKeycode, kLastTextKeycode, held);
    keyboard.textHeld = held;
    keyboard.textChanged = true;
  }
  for (uint32_t keysym : keysyms) {
    auto key = chooseTextKey(keyboard.text, keysym);
    if (!key) {
      typePending(keyboard, time);
      key = chooseTextKey(keyboard.text, keysym);
      if (!key) return;  // no code free of held keys
    }
    keyboard.textChanged = keyboard.textChanged || key->remap;
    keyboard.pending.push_back(keyboard.text.codes[key->index]);
  }
  typePending(keyboard, time);
}

void releaseKeys(Keyboard &keyboard, uint32_t time) {
  if (keyboard.device == nullptr) return;
  std::vector<uint32_t> held = keyboard.held;
  for (uint32_t code : held) pressKey(keyboard, time, code, false);
  zwp_virtual_keyboard_v1_modifiers(keyboard.device, 0, 0, 0, 0);
}

}  // namespace platform::wayland
