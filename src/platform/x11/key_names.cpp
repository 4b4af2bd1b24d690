// macOS virtual key codes and the XKB names of the same keys: names, not X keycodes,
// so that the mapping holds whatever numbering the server's keymap uses.
#include "platform/x11/key_names.h"

#include <array>

#include "platform/quartz/keycodes.h"

namespace platform::x11 {

namespace {

struct KeyName {
  CGKeyCode code;
  const char *name;
};

constexpr std::array kKeyNames{
    // Letters, by position: a macOS code names a place on the keyboard, as an XKB name does.
    KeyName{kVK_ANSI_A, "AC01"},
    KeyName{kVK_ANSI_S, "AC02"},
    KeyName{kVK_ANSI_D, "AC03"},
    KeyName{kVK_ANSI_F, "AC04"},
    KeyName{kVK_ANSI_G, "AC05"},
    KeyName{kVK_ANSI_H, "AC06"},
    KeyName{kVK_ANSI_J, "AC07"},
    KeyName{kVK_ANSI_K, "AC08"},
    KeyName{kVK_ANSI_L, "AC09"},
    KeyName{kVK_ANSI_Q, "AD01"},
    KeyName{kVK_ANSI_W, "AD02"},
    KeyName{kVK_ANSI_E, "AD03"},
    KeyName{kVK_ANSI_R, "AD04"},
    KeyName{kVK_ANSI_T, "AD05"},
    KeyName{kVK_ANSI_Y, "AD06"},
    KeyName{kVK_ANSI_U, "AD07"},
    KeyName{kVK_ANSI_I, "AD08"},
    KeyName{kVK_ANSI_O, "AD09"},
    KeyName{kVK_ANSI_P, "AD10"},
    KeyName{kVK_ANSI_Z, "AB01"},
    KeyName{kVK_ANSI_X, "AB02"},
    KeyName{kVK_ANSI_C, "AB03"},
    KeyName{kVK_ANSI_V, "AB04"},
    KeyName{kVK_ANSI_B, "AB05"},
    KeyName{kVK_ANSI_N, "AB06"},
    KeyName{kVK_ANSI_M, "AB07"},
    // Digits and punctuation.
    KeyName{kVK_ANSI_1, "AE01"},
    KeyName{kVK_ANSI_2, "AE02"},
    KeyName{kVK_ANSI_3, "AE03"},
    KeyName{kVK_ANSI_4, "AE04"},
    KeyName{kVK_ANSI_5, "AE05"},
    KeyName{kVK_ANSI_6, "AE06"},
    KeyName{kVK_ANSI_7, "AE07"},
    KeyName{kVK_ANSI_8, "AE08"},
    KeyName{kVK_ANSI_9, "AE09"},
    KeyName{kVK_ANSI_0, "AE10"},
    KeyName{kVK_ANSI_Minus, "AE11"},
    KeyName{kVK_ANSI_Equal, "AE12"},
    KeyName{kVK_ANSI_Grave, "TLDE"},
    KeyName{kVK_ANSI_LeftBracket, "AD11"},
    KeyName{kVK_ANSI_RightBracket, "AD12"},
    KeyName{kVK_ANSI_Backslash, "BKSL"},
    KeyName{kVK_ANSI_Semicolon, "AC10"},
    KeyName{kVK_ANSI_Quote, "AC11"},
    KeyName{kVK_ANSI_Comma, "AB08"},
    KeyName{kVK_ANSI_Period, "AB09"},
    KeyName{kVK_ANSI_Slash, "AB10"},
    // Editing and navigation. Delete is the key left of the Return key (BackSpace on a
    // PC), Forward Delete the PC's Delete, and Help sits where a PC has Insert.
    KeyName{kVK_Return, "RTRN"},
    KeyName{kVK_Tab, "TAB"},
    KeyName{kVK_Space, "SPCE"},
    KeyName{kVK_Delete, "BKSP"},
    KeyName{kVK_Escape, "ESC"},
    KeyName{kVK_ForwardDelete, "DELE"},
    KeyName{kVK_Help, "INS"},
    KeyName{kVK_Home, "HOME"},
    KeyName{kVK_End, "END"},
    KeyName{kVK_PageUp, "PGUP"},
    KeyName{kVK_PageDown, "PGDN"},
    KeyName{kVK_LeftArrow, "LEFT"},
    KeyName{kVK_RightArrow, "RGHT"},
    KeyName{kVK_DownArrow, "DOWN"},
    KeyName{kVK_UpArrow, "UP"},
    // Modifiers: Command is Super, Option is Alt. Fn has no X key.
    KeyName{kVK_Command, "LWIN"},
    KeyName{kVK_RightCommand, "RWIN"},
    KeyName{kVK_Shift, "LFSH"},
    KeyName{kVK_RightShift, "RTSH"},
    KeyName{kVK_Option, "LALT"},
    KeyName{kVK_RightOption, "RALT"},
    KeyName{kVK_Control, "LCTL"},
    KeyName{kVK_RightControl, "RCTL"},
    KeyName{kVK_CapsLock, "CAPS"},
    // Function keys.
    KeyName{kVK_F1, "FK01"},
    KeyName{kVK_F2, "FK02"},
    KeyName{kVK_F3, "FK03"},
    KeyName{kVK_F4, "FK04"},
    KeyName{kVK_F5, "FK05"},
    KeyName{kVK_F6, "FK06"},
    KeyName{kVK_F7, "FK07"},
    KeyName{kVK_F8, "FK08"},
    KeyName{kVK_F9, "FK09"},
    KeyName{kVK_F10, "FK10"},
    KeyName{kVK_F11, "FK11"},
    KeyName{kVK_F12, "FK12"},
    KeyName{kVK_F13, "FK13"},
    KeyName{kVK_F14, "FK14"},
    KeyName{kVK_F15, "FK15"},
    KeyName{kVK_F16, "FK16"},
    KeyName{kVK_F17, "FK17"},
    KeyName{kVK_F18, "FK18"},
    KeyName{kVK_F19, "FK19"},
    KeyName{kVK_F20, "FK20"},
    // Keypad. Clear sits where a PC keypad has Num Lock.
    KeyName{kVK_ANSI_Keypad0, "KP0"},
    KeyName{kVK_ANSI_Keypad1, "KP1"},
    KeyName{kVK_ANSI_Keypad2, "KP2"},
    KeyName{kVK_ANSI_Keypad3, "KP3"},
    KeyName{kVK_ANSI_Keypad4, "KP4"},
    KeyName{kVK_ANSI_Keypad5, "KP5"},
    KeyName{kVK_ANSI_Keypad6, "KP6"},
    KeyName{kVK_ANSI_Keypad7, "KP7"},
    KeyName{kVK_ANSI_Keypad8, "KP8"},
    KeyName{kVK_ANSI_Keypad9, "KP9"},
    KeyName{kVK_ANSI_KeypadDecimal, "KPDL"},
    KeyName{kVK_ANSI_KeypadMultiply, "KPMU"},
    KeyName{kVK_ANSI_KeypadPlus, "KPAD"},
    KeyName{kVK_ANSI_KeypadMinus, "KPSU"},
    KeyName{kVK_ANSI_KeypadDivide, "KPDV"},
    KeyName{kVK_ANSI_KeypadEnter, "KPEN"},
    KeyName{kVK_ANSI_KeypadEquals, "KPEQ"},
    KeyName{kVK_ANSI_KeypadClear, "NMLK"},
    // Media keys.
    KeyName{kVK_VolumeUp, "VOL+"},
    KeyName{kVK_VolumeDown, "VOL-"},
    KeyName{kVK_Mute, "MUTE"},
};

}  // namespace

const char *xkbKeyName(CGKeyCode code) {
  for (const KeyName &key : kKeyNames) {
    if (key.code == code) return key.name;
  }
  return nullptr;
}

}  // namespace platform::x11
