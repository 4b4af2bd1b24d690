// Windows keys from the Linux input codes of the one key position table: the scan
// codes agree with the Linux codes for the keys of the first PC keyboards and differ
// beyond them; the virtual keys of all but the typing keys are fixed.
#include "platform/windows/keys.h"

#include <windows.h>

#include <array>

#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/key_positions.h"

namespace platform::windows {

namespace {

struct Entry {
  uint16_t evdev;
  WindowsKey key;
};

constexpr Entry fixed(uint16_t evdev, uint16_t scan, bool extended, int virtualKey,
                      int numLocked = 0) {
  return {evdev,
          {scan, extended, static_cast<uint8_t>(virtualKey), static_cast<uint8_t>(numLocked)}};
}

// Every key that does not type a character, with its own virtual key.
constexpr std::array kFixedKeys{
    fixed(KEY_ESC, 0x01, false, VK_ESCAPE),
    fixed(KEY_BACKSPACE, 0x0e, false, VK_BACK),
    fixed(KEY_TAB, 0x0f, false, VK_TAB),
    fixed(KEY_ENTER, 0x1c, false, VK_RETURN),
    fixed(KEY_SPACE, 0x39, false, VK_SPACE),
    fixed(KEY_CAPSLOCK, 0x3a, false, VK_CAPITAL),
    fixed(KEY_LEFTSHIFT, 0x2a, false, VK_LSHIFT),
    fixed(KEY_RIGHTSHIFT, 0x36, false, VK_RSHIFT),
    fixed(KEY_LEFTCTRL, 0x1d, false, VK_LCONTROL),
    fixed(KEY_RIGHTCTRL, 0x1d, true, VK_RCONTROL),
    fixed(KEY_LEFTALT, 0x38, false, VK_LMENU),
    fixed(KEY_RIGHTALT, 0x38, true, VK_RMENU),
    fixed(KEY_LEFTMETA, 0x5b, true, VK_LWIN),
    fixed(KEY_RIGHTMETA, 0x5c, true, VK_RWIN),
    fixed(KEY_F1, 0x3b, false, VK_F1),
    fixed(KEY_F2, 0x3c, false, VK_F2),
    fixed(KEY_F3, 0x3d, false, VK_F3),
    fixed(KEY_F4, 0x3e, false, VK_F4),
    fixed(KEY_F5, 0x3f, false, VK_F5),
    fixed(KEY_F6, 0x40, false, VK_F6),
    fixed(KEY_F7, 0x41, false, VK_F7),
    fixed(KEY_F8, 0x42, false, VK_F8),
    fixed(KEY_F9, 0x43, false, VK_F9),
    fixed(KEY_F10, 0x44, false, VK_F10),
    fixed(KEY_F11, 0x57, false, VK_F11),
    fixed(KEY_F12, 0x58, false, VK_F12),
    fixed(KEY_F13, 0x64, false, VK_F13),
    fixed(KEY_F14, 0x65, false, VK_F14),
    fixed(KEY_F15, 0x66, false, VK_F15),
    fixed(KEY_F16, 0x67, false, VK_F16),
    fixed(KEY_F17, 0x68, false, VK_F17),
    fixed(KEY_F18, 0x69, false, VK_F18),
    fixed(KEY_F19, 0x6a, false, VK_F19),
    fixed(KEY_F20, 0x6b, false, VK_F20),
    fixed(KEY_INSERT, 0x52, true, VK_INSERT),
    fixed(KEY_DELETE, 0x53, true, VK_DELETE),
    fixed(KEY_HOME, 0x47, true, VK_HOME),
    fixed(KEY_END, 0x4f, true, VK_END),
    fixed(KEY_PAGEUP, 0x49, true, VK_PRIOR),
    fixed(KEY_PAGEDOWN, 0x51, true, VK_NEXT),
    fixed(KEY_LEFT, 0x4b, true, VK_LEFT),
    fixed(KEY_RIGHT, 0x4d, true, VK_RIGHT),
    fixed(KEY_UP, 0x48, true, VK_UP),
    fixed(KEY_DOWN, 0x50, true, VK_DOWN),
    fixed(KEY_MUTE, 0x20, true, VK_VOLUME_MUTE),
    fixed(KEY_VOLUMEDOWN, 0x2e, true, VK_VOLUME_DOWN),
    fixed(KEY_VOLUMEUP, 0x30, true, VK_VOLUME_UP),
    fixed(KEY_NUMLOCK, 0x45, false, VK_NUMLOCK),
    fixed(KEY_KPSLASH, 0x35, true, VK_DIVIDE),
    fixed(KEY_KPASTERISK, 0x37, false, VK_MULTIPLY),
    fixed(KEY_KPMINUS, 0x4a, false, VK_SUBTRACT),
    fixed(KEY_KPPLUS, 0x4e, false, VK_ADD),
    fixed(KEY_KPENTER, 0x1c, true, VK_RETURN),
    fixed(KEY_KPEQUAL, 0x59, false, VK_OEM_NEC_EQUAL),
    // The keypad's digits move the cursor unless Num Lock is on.
    fixed(KEY_KP7, 0x47, false, VK_HOME, VK_NUMPAD7),
    fixed(KEY_KP8, 0x48, false, VK_UP, VK_NUMPAD8),
    fixed(KEY_KP9, 0x49, false, VK_PRIOR, VK_NUMPAD9),
    fixed(KEY_KP4, 0x4b, false, VK_LEFT, VK_NUMPAD4),
    fixed(KEY_KP5, 0x4c, false, VK_CLEAR, VK_NUMPAD5),
    fixed(KEY_KP6, 0x4d, false, VK_RIGHT, VK_NUMPAD6),
    fixed(KEY_KP1, 0x4f, false, VK_END, VK_NUMPAD1),
    fixed(KEY_KP2, 0x50, false, VK_DOWN, VK_NUMPAD2),
    fixed(KEY_KP3, 0x51, false, VK_NEXT, VK_NUMPAD3),
    fixed(KEY_KP0, 0x52, false, VK_INSERT, VK_NUMPAD0),
    fixed(KEY_KPDOT, 0x53, false, VK_DELETE, VK_DECIMAL),
};

}  // namespace

WindowsKey keyFor(CGKeyCode code) {
  uint16_t evdev = evdevKey(code);
  for (const Entry &entry : kFixedKeys) {
    if (entry.evdev == evdev) return entry.key;
  }
  // The typing keys (letters, digits, punctuation) are all among the first PC
  // keyboard's, whose scan codes are the Linux codes themselves.
  if (evdev >= KEY_ESC && evdev <= KEY_F12) return {evdev, false, 0, 0};
  return {};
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
