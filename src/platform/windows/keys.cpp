// Windows keys from the one key position table: its scan code, and the virtual key,
// which is fixed for all but the typing keys.
#include "platform/windows/keys.h"

#include <windows.h>

#include <array>

#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/key_positions.h"

namespace platform::windows {

namespace {

struct Fixed {
  uint16_t evdev;
  uint8_t virtualKey;
  uint8_t numLocked;
};

constexpr Fixed fixed(uint16_t evdev, int virtualKey, int numLocked = 0) {
  return {evdev, static_cast<uint8_t>(virtualKey), static_cast<uint8_t>(numLocked)};
}

// Every key that does not type a character, with its own virtual key.
constexpr std::array kFixedKeys{
    fixed(KEY_ESC, VK_ESCAPE),
    fixed(KEY_BACKSPACE, VK_BACK),
    fixed(KEY_TAB, VK_TAB),
    fixed(KEY_ENTER, VK_RETURN),
    fixed(KEY_SPACE, VK_SPACE),
    fixed(KEY_CAPSLOCK, VK_CAPITAL),
    fixed(KEY_LEFTSHIFT, VK_LSHIFT),
    fixed(KEY_RIGHTSHIFT, VK_RSHIFT),
    fixed(KEY_LEFTCTRL, VK_LCONTROL),
    fixed(KEY_RIGHTCTRL, VK_RCONTROL),
    fixed(KEY_LEFTALT, VK_LMENU),
    fixed(KEY_RIGHTALT, VK_RMENU),
    fixed(KEY_LEFTMETA, VK_LWIN),
    fixed(KEY_RIGHTMETA, VK_RWIN),
    fixed(KEY_F1, VK_F1),
    fixed(KEY_F2, VK_F2),
    fixed(KEY_F3, VK_F3),
    fixed(KEY_F4, VK_F4),
    fixed(KEY_F5, VK_F5),
    fixed(KEY_F6, VK_F6),
    fixed(KEY_F7, VK_F7),
    fixed(KEY_F8, VK_F8),
    fixed(KEY_F9, VK_F9),
    fixed(KEY_F10, VK_F10),
    fixed(KEY_F11, VK_F11),
    fixed(KEY_F12, VK_F12),
    fixed(KEY_F13, VK_F13),
    fixed(KEY_F14, VK_F14),
    fixed(KEY_F15, VK_F15),
    fixed(KEY_F16, VK_F16),
    fixed(KEY_F17, VK_F17),
    fixed(KEY_F18, VK_F18),
    fixed(KEY_F19, VK_F19),
    fixed(KEY_F20, VK_F20),
    fixed(KEY_INSERT, VK_INSERT),
    fixed(KEY_DELETE, VK_DELETE),
    fixed(KEY_HOME, VK_HOME),
    fixed(KEY_END, VK_END),
    fixed(KEY_PAGEUP, VK_PRIOR),
    fixed(KEY_PAGEDOWN, VK_NEXT),
    fixed(KEY_LEFT, VK_LEFT),
    fixed(KEY_RIGHT, VK_RIGHT),
    fixed(KEY_UP, VK_UP),
    fixed(KEY_DOWN, VK_DOWN),
    fixed(KEY_MUTE, VK_VOLUME_MUTE),
    fixed(KEY_VOLUMEDOWN, VK_VOLUME_DOWN),
    fixed(KEY_VOLUMEUP, VK_VOLUME_UP),
    fixed(KEY_NUMLOCK, VK_NUMLOCK),
    fixed(KEY_KPSLASH, VK_DIVIDE),
    fixed(KEY_KPASTERISK, VK_MULTIPLY),
    fixed(KEY_KPMINUS, VK_SUBTRACT),
    fixed(KEY_KPPLUS, VK_ADD),
    fixed(KEY_KPENTER, VK_RETURN),
    fixed(KEY_KPEQUAL, VK_OEM_NEC_EQUAL),
    // The keypad's digits move the cursor unless Num Lock is on.
    fixed(KEY_KP7, VK_HOME, VK_NUMPAD7),
    fixed(KEY_KP8, VK_UP, VK_NUMPAD8),
    fixed(KEY_KP9, VK_PRIOR, VK_NUMPAD9),
    fixed(KEY_KP4, VK_LEFT, VK_NUMPAD4),
    fixed(KEY_KP5, VK_CLEAR, VK_NUMPAD5),
    fixed(KEY_KP6, VK_RIGHT, VK_NUMPAD6),
    fixed(KEY_KP1, VK_END, VK_NUMPAD1),
    fixed(KEY_KP2, VK_DOWN, VK_NUMPAD2),
    fixed(KEY_KP3, VK_NEXT, VK_NUMPAD3),
    fixed(KEY_KP0, VK_INSERT, VK_NUMPAD0),
    fixed(KEY_KPDOT, VK_DELETE, VK_DECIMAL),
};

}  // namespace

WindowsKey keyFor(CGKeyCode code) {
  const KeyPosition *position = keyPosition(code);
  if (position == nullptr) return {};
  WindowsKey key{static_cast<uint16_t>(position->windowsScan & 0xFF),
                 (position->windowsScan >> 8) == 0xE0, 0, 0};
  for (const Fixed &entry : kFixedKeys) {
    if (entry.evdev == position->evdev) {
      key.virtualKey = entry.virtualKey;
      key.numLocked = entry.numLocked;
      break;
    }
  }
  return key;
}

bool isModifier(WindowsKey key) {
  switch (key.virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
      return true;
    default:
      return opensMenu(key);
  }
}

bool opensMenu(WindowsKey key) {
  switch (key.virtualKey) {
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace platform::windows
