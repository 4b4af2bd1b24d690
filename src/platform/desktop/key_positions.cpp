// macOS virtual key codes and the Linux input codes of the keys at the same places.
#include "platform/desktop/key_positions.h"

#include <array>

#include "platform/desktop/evdev_codes.h"
#include "platform/quartz/keycodes.h"

namespace platform {

namespace {

struct KeyPosition {
  CGKeyCode code;
  uint16_t evdev;
};

// By position: a macOS code names a place on the keyboard, as an evdev code does.
// Delete is the key left of Return (BackSpace on a PC), Forward Delete the PC's
// Delete, Help sits where a PC has Insert, keypad Clear where it has Num Lock;
// Command is the Super (Meta) key, Option is Alt.
constexpr std::array kKeyPositions{
    KeyPosition{kVK_ANSI_A, KEY_A},
    KeyPosition{kVK_ANSI_S, KEY_S},
    KeyPosition{kVK_ANSI_D, KEY_D},
    KeyPosition{kVK_ANSI_F, KEY_F},
    KeyPosition{kVK_ANSI_G, KEY_G},
    KeyPosition{kVK_ANSI_H, KEY_H},
    KeyPosition{kVK_ANSI_J, KEY_J},
    KeyPosition{kVK_ANSI_K, KEY_K},
    KeyPosition{kVK_ANSI_L, KEY_L},
    KeyPosition{kVK_ANSI_Q, KEY_Q},
    KeyPosition{kVK_ANSI_W, KEY_W},
    KeyPosition{kVK_ANSI_E, KEY_E},
    KeyPosition{kVK_ANSI_R, KEY_R},
    KeyPosition{kVK_ANSI_T, KEY_T},
    KeyPosition{kVK_ANSI_Y, KEY_Y},
    KeyPosition{kVK_ANSI_U, KEY_U},
    KeyPosition{kVK_ANSI_I, KEY_I},
    KeyPosition{kVK_ANSI_O, KEY_O},
    KeyPosition{kVK_ANSI_P, KEY_P},
    KeyPosition{kVK_ANSI_Z, KEY_Z},
    KeyPosition{kVK_ANSI_X, KEY_X},
    KeyPosition{kVK_ANSI_C, KEY_C},
    KeyPosition{kVK_ANSI_V, KEY_V},
    KeyPosition{kVK_ANSI_B, KEY_B},
    KeyPosition{kVK_ANSI_N, KEY_N},
    KeyPosition{kVK_ANSI_M, KEY_M},
    KeyPosition{kVK_ANSI_1, KEY_1},
    KeyPosition{kVK_ANSI_2, KEY_2},
    KeyPosition{kVK_ANSI_3, KEY_3},
    KeyPosition{kVK_ANSI_4, KEY_4},
    KeyPosition{kVK_ANSI_5, KEY_5},
    KeyPosition{kVK_ANSI_6, KEY_6},
    KeyPosition{kVK_ANSI_7, KEY_7},
    KeyPosition{kVK_ANSI_8, KEY_8},
    KeyPosition{kVK_ANSI_9, KEY_9},
    KeyPosition{kVK_ANSI_0, KEY_0},
    KeyPosition{kVK_ANSI_Minus, KEY_MINUS},
    KeyPosition{kVK_ANSI_Equal, KEY_EQUAL},
    KeyPosition{kVK_ANSI_Grave, KEY_GRAVE},
    KeyPosition{kVK_ANSI_LeftBracket, KEY_LEFTBRACE},
    KeyPosition{kVK_ANSI_RightBracket, KEY_RIGHTBRACE},
    KeyPosition{kVK_ANSI_Backslash, KEY_BACKSLASH},
    KeyPosition{kVK_ANSI_Semicolon, KEY_SEMICOLON},
    KeyPosition{kVK_ANSI_Quote, KEY_APOSTROPHE},
    KeyPosition{kVK_ANSI_Comma, KEY_COMMA},
    KeyPosition{kVK_ANSI_Period, KEY_DOT},
    KeyPosition{kVK_ANSI_Slash, KEY_SLASH},
    KeyPosition{kVK_Return, KEY_ENTER},
    KeyPosition{kVK_Tab, KEY_TAB},
    KeyPosition{kVK_Space, KEY_SPACE},
    KeyPosition{kVK_Delete, KEY_BACKSPACE},
    KeyPosition{kVK_Escape, KEY_ESC},
    KeyPosition{kVK_ForwardDelete, KEY_DELETE},
    KeyPosition{kVK_Help, KEY_INSERT},
    KeyPosition{kVK_Home, KEY_HOME},
    KeyPosition{kVK_End, KEY_END},
    KeyPosition{kVK_PageUp, KEY_PAGEUP},
    KeyPosition{kVK_PageDown, KEY_PAGEDOWN},
    KeyPosition{kVK_LeftArrow, KEY_LEFT},
    KeyPosition{kVK_RightArrow, KEY_RIGHT},
    KeyPosition{kVK_DownArrow, KEY_DOWN},
    KeyPosition{kVK_UpArrow, KEY_UP},
    KeyPosition{kVK_Command, KEY_LEFTMETA},
    KeyPosition{kVK_RightCommand, KEY_RIGHTMETA},
    KeyPosition{kVK_Shift, KEY_LEFTSHIFT},
    KeyPosition{kVK_RightShift, KEY_RIGHTSHIFT},
    KeyPosition{kVK_Option, KEY_LEFTALT},
    KeyPosition{kVK_RightOption, KEY_RIGHTALT},
    KeyPosition{kVK_Control, KEY_LEFTCTRL},
    KeyPosition{kVK_RightControl, KEY_RIGHTCTRL},
    KeyPosition{kVK_CapsLock, KEY_CAPSLOCK},
    KeyPosition{kVK_F1, KEY_F1},
    KeyPosition{kVK_F2, KEY_F2},
    KeyPosition{kVK_F3, KEY_F3},
    KeyPosition{kVK_F4, KEY_F4},
    KeyPosition{kVK_F5, KEY_F5},
    KeyPosition{kVK_F6, KEY_F6},
    KeyPosition{kVK_F7, KEY_F7},
    KeyPosition{kVK_F8, KEY_F8},
    KeyPosition{kVK_F9, KEY_F9},
    KeyPosition{kVK_F10, KEY_F10},
    KeyPosition{kVK_F11, KEY_F11},
    KeyPosition{kVK_F12, KEY_F12},
    KeyPosition{kVK_F13, KEY_F13},
    KeyPosition{kVK_F14, KEY_F14},
    KeyPosition{kVK_F15, KEY_F15},
    KeyPosition{kVK_F16, KEY_F16},
    KeyPosition{kVK_F17, KEY_F17},
    KeyPosition{kVK_F18, KEY_F18},
    KeyPosition{kVK_F19, KEY_F19},
    KeyPosition{kVK_F20, KEY_F20},
    KeyPosition{kVK_ANSI_Keypad0, KEY_KP0},
    KeyPosition{kVK_ANSI_Keypad1, KEY_KP1},
    KeyPosition{kVK_ANSI_Keypad2, KEY_KP2},
    KeyPosition{kVK_ANSI_Keypad3, KEY_KP3},
    KeyPosition{kVK_ANSI_Keypad4, KEY_KP4},
    KeyPosition{kVK_ANSI_Keypad5, KEY_KP5},
    KeyPosition{kVK_ANSI_Keypad6, KEY_KP6},
    KeyPosition{kVK_ANSI_Keypad7, KEY_KP7},
    KeyPosition{kVK_ANSI_Keypad8, KEY_KP8},
    KeyPosition{kVK_ANSI_Keypad9, KEY_KP9},
    KeyPosition{kVK_ANSI_KeypadDecimal, KEY_KPDOT},
    KeyPosition{kVK_ANSI_KeypadMultiply, KEY_KPASTERISK},
    KeyPosition{kVK_ANSI_KeypadPlus, KEY_KPPLUS},
    KeyPosition{kVK_ANSI_KeypadMinus, KEY_KPMINUS},
    KeyPosition{kVK_ANSI_KeypadDivide, KEY_KPSLASH},
    KeyPosition{kVK_ANSI_KeypadEnter, KEY_KPENTER},
    KeyPosition{kVK_ANSI_KeypadEquals, KEY_KPEQUAL},
    KeyPosition{kVK_ANSI_KeypadClear, KEY_NUMLOCK},
    KeyPosition{kVK_VolumeUp, KEY_VOLUMEUP},
    KeyPosition{kVK_VolumeDown, KEY_VOLUMEDOWN},
    KeyPosition{kVK_Mute, KEY_MUTE},
};

// Every macOS virtual key code is below 128: one slot a code.
constexpr std::array<uint16_t, 128> kByCode = [] {
  std::array<uint16_t, 128> table{};
  for (const KeyPosition &key : kKeyPositions) table[key.code] = key.evdev;
  return table;
}();

}  // namespace

uint16_t evdevKey(CGKeyCode code) {
  return code < kByCode.size() ? kByCode[code] : uint16_t{KEY_RESERVED};
}

}  // namespace platform
