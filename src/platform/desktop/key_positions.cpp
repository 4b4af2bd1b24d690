// macOS virtual key codes and the same keys in the Linux, XKB and Windows numberings.
#include "platform/desktop/key_positions.h"

#include <array>

#include "platform/desktop/evdev_codes.h"
#include "platform/quartz/keycodes.h"

namespace platform {

namespace {

// By position: a macOS code names a place on the keyboard, as each of the other
// numberings does.
constexpr KeyPosition kKeyTable[] = {
    // Letters.
    {kVK_ANSI_A, KEY_A, "AC01", 0x1e},
    {kVK_ANSI_S, KEY_S, "AC02", 0x1f},
    {kVK_ANSI_D, KEY_D, "AC03", 0x20},
    {kVK_ANSI_F, KEY_F, "AC04", 0x21},
    {kVK_ANSI_G, KEY_G, "AC05", 0x22},
    {kVK_ANSI_H, KEY_H, "AC06", 0x23},
    {kVK_ANSI_J, KEY_J, "AC07", 0x24},
    {kVK_ANSI_K, KEY_K, "AC08", 0x25},
    {kVK_ANSI_L, KEY_L, "AC09", 0x26},
    {kVK_ANSI_Q, KEY_Q, "AD01", 0x10},
    {kVK_ANSI_W, KEY_W, "AD02", 0x11},
    {kVK_ANSI_E, KEY_E, "AD03", 0x12},
    {kVK_ANSI_R, KEY_R, "AD04", 0x13},
    {kVK_ANSI_T, KEY_T, "AD05", 0x14},
    {kVK_ANSI_Y, KEY_Y, "AD06", 0x15},
    {kVK_ANSI_U, KEY_U, "AD07", 0x16},
    {kVK_ANSI_I, KEY_I, "AD08", 0x17},
    {kVK_ANSI_O, KEY_O, "AD09", 0x18},
    {kVK_ANSI_P, KEY_P, "AD10", 0x19},
    {kVK_ANSI_Z, KEY_Z, "AB01", 0x2c},
    {kVK_ANSI_X, KEY_X, "AB02", 0x2d},
    {kVK_ANSI_C, KEY_C, "AB03", 0x2e},
    {kVK_ANSI_V, KEY_V, "AB04", 0x2f},
    {kVK_ANSI_B, KEY_B, "AB05", 0x30},
    {kVK_ANSI_N, KEY_N, "AB06", 0x31},
    {kVK_ANSI_M, KEY_M, "AB07", 0x32},
    // Digits and punctuation.
    {kVK_ANSI_1, KEY_1, "AE01", 0x02},
    {kVK_ANSI_2, KEY_2, "AE02", 0x03},
    {kVK_ANSI_3, KEY_3, "AE03", 0x04},
    {kVK_ANSI_4, KEY_4, "AE04", 0x05},
    {kVK_ANSI_5, KEY_5, "AE05", 0x06},
    {kVK_ANSI_6, KEY_6, "AE06", 0x07},
    {kVK_ANSI_7, KEY_7, "AE07", 0x08},
    {kVK_ANSI_8, KEY_8, "AE08", 0x09},
    {kVK_ANSI_9, KEY_9, "AE09", 0x0a},
    {kVK_ANSI_0, KEY_0, "AE10", 0x0b},
    {kVK_ANSI_Minus, KEY_MINUS, "AE11", 0x0c},
    {kVK_ANSI_Equal, KEY_EQUAL, "AE12", 0x0d},
    {kVK_ANSI_Grave, KEY_GRAVE, "TLDE", 0x29},
    {kVK_ANSI_LeftBracket, KEY_LEFTBRACE, "AD11", 0x1a},
    {kVK_ANSI_RightBracket, KEY_RIGHTBRACE, "AD12", 0x1b},
    {kVK_ANSI_Backslash, KEY_BACKSLASH, "BKSL", 0x2b},
    {kVK_ANSI_Semicolon, KEY_SEMICOLON, "AC10", 0x27},
    {kVK_ANSI_Quote, KEY_APOSTROPHE, "AC11", 0x28},
    {kVK_ANSI_Comma, KEY_COMMA, "AB08", 0x33},
    {kVK_ANSI_Period, KEY_DOT, "AB09", 0x34},
    {kVK_ANSI_Slash, KEY_SLASH, "AB10", 0x35},
    // Editing and navigation. Delete is the key left of Return (BackSpace on a PC),
    // Forward Delete the PC's Delete, and Help sits where a PC has Insert.
    {kVK_Return, KEY_ENTER, "RTRN", 0x1c},
    {kVK_Tab, KEY_TAB, "TAB", 0x0f},
    {kVK_Space, KEY_SPACE, "SPCE", 0x39},
    {kVK_Delete, KEY_BACKSPACE, "BKSP", 0x0e},
    {kVK_Escape, KEY_ESC, "ESC", 0x01},
    {kVK_ForwardDelete, KEY_DELETE, "DELE", 0xe053},
    {kVK_Help, KEY_INSERT, "INS", 0xe052},
    {kVK_Home, KEY_HOME, "HOME", 0xe047},
    {kVK_End, KEY_END, "END", 0xe04f},
    {kVK_PageUp, KEY_PAGEUP, "PGUP", 0xe049},
    {kVK_PageDown, KEY_PAGEDOWN, "PGDN", 0xe051},
    {kVK_LeftArrow, KEY_LEFT, "LEFT", 0xe04b},
    {kVK_RightArrow, KEY_RIGHT, "RGHT", 0xe04d},
    {kVK_DownArrow, KEY_DOWN, "DOWN", 0xe050},
    {kVK_UpArrow, KEY_UP, "UP", 0xe048},
    // Modifiers: Command is the Super (Windows) key, Option is Alt.
    {kVK_Command, KEY_LEFTMETA, "LWIN", 0xe05b},
    {kVK_RightCommand, KEY_RIGHTMETA, "RWIN", 0xe05c},
    {kVK_Shift, KEY_LEFTSHIFT, "LFSH", 0x2a},
    {kVK_RightShift, KEY_RIGHTSHIFT, "RTSH", 0x36},
    {kVK_Option, KEY_LEFTALT, "LALT", 0x38},
    {kVK_RightOption, KEY_RIGHTALT, "RALT", 0xe038},
    {kVK_Control, KEY_LEFTCTRL, "LCTL", 0x1d},
    {kVK_RightControl, KEY_RIGHTCTRL, "RCTL", 0xe01d},
    {kVK_CapsLock, KEY_CAPSLOCK, "CAPS", 0x3a},
    // Function keys; from F13 on, neither the Linux codes nor the scan codes follow
    // on from F12's.
    {kVK_F1, KEY_F1, "FK01", 0x3b},
    {kVK_F2, KEY_F2, "FK02", 0x3c},
    {kVK_F3, KEY_F3, "FK03", 0x3d},
    {kVK_F4, KEY_F4, "FK04", 0x3e},
    {kVK_F5, KEY_F5, "FK05", 0x3f},
    {kVK_F6, KEY_F6, "FK06", 0x40},
    {kVK_F7, KEY_F7, "FK07", 0x41},
    {kVK_F8, KEY_F8, "FK08", 0x42},
    {kVK_F9, KEY_F9, "FK09", 0x43},
    {kVK_F10, KEY_F10, "FK10", 0x44},
    {kVK_F11, KEY_F11, "FK11", 0x57},
    {kVK_F12, KEY_F12, "FK12", 0x58},
    {kVK_F13, KEY_F13, "FK13", 0x64},
    {kVK_F14, KEY_F14, "FK14", 0x65},
    {kVK_F15, KEY_F15, "FK15", 0x66},
    {kVK_F16, KEY_F16, "FK16", 0x67},
    {kVK_F17, KEY_F17, "FK17", 0x68},
    {kVK_F18, KEY_F18, "FK18", 0x69},
    {kVK_F19, KEY_F19, "FK19", 0x6a},
    {kVK_F20, KEY_F20, "FK20", 0x6b},
    // Keypad. Clear sits where a PC keypad has Num Lock.
    {kVK_ANSI_Keypad0, KEY_KP0, "KP0", 0x52},
    {kVK_ANSI_Keypad1, KEY_KP1, "KP1", 0x4f},
    {kVK_ANSI_Keypad2, KEY_KP2, "KP2", 0x50},
    {kVK_ANSI_Keypad3, KEY_KP3, "KP3", 0x51},
    {kVK_ANSI_Keypad4, KEY_KP4, "KP4", 0x4b},
    {kVK_ANSI_Keypad5, KEY_KP5, "KP5", 0x4c},
    {kVK_ANSI_Keypad6, KEY_KP6, "KP6", 0x4d},
    {kVK_ANSI_Keypad7, KEY_KP7, "KP7", 0x47},
    {kVK_ANSI_Keypad8, KEY_KP8, "KP8", 0x48},
    {kVK_ANSI_Keypad9, KEY_KP9, "KP9", 0x49},
    {kVK_ANSI_KeypadDecimal, KEY_KPDOT, "KPDL", 0x53},
    {kVK_ANSI_KeypadMultiply, KEY_KPASTERISK, "KPMU", 0x37},
    {kVK_ANSI_KeypadPlus, KEY_KPPLUS, "KPAD", 0x4e},
    {kVK_ANSI_KeypadMinus, KEY_KPMINUS, "KPSU", 0x4a},
    {kVK_ANSI_KeypadDivide, KEY_KPSLASH, "KPDV", 0xe035},
    {kVK_ANSI_KeypadEnter, KEY_KPENTER, "KPEN", 0xe01c},
    {kVK_ANSI_KeypadEquals, KEY_KPEQUAL, "KPEQ", 0x59},
    {kVK_ANSI_KeypadClear, KEY_NUMLOCK, "NMLK", 0x45},
    // Media keys.
    {kVK_VolumeUp, KEY_VOLUMEUP, "VOL+", 0xe030},
    {kVK_VolumeDown, KEY_VOLUMEDOWN, "VOL-", 0xe02e},
    {kVK_Mute, KEY_MUTE, "MUTE", 0xe020},
};

// Every macOS virtual key code is below 128: one slot a code, the row's index or kNone.
constexpr uint8_t kNone = 0xFF;
constexpr std::array<uint8_t, 128> kRowByCode = [] {
  std::array<uint8_t, 128> rows{};
  rows.fill(kNone);
  uint8_t index = 0;
  for (const KeyPosition &key : kKeyTable) rows[key.code] = index++;
  return rows;
}();

}  // namespace

std::span<const KeyPosition> keyPositions() { return kKeyTable; }

const KeyPosition *keyPosition(CGKeyCode code) {
  if (code >= kRowByCode.size() || kRowByCode[code] == kNone) return nullptr;
  return &kKeyTable[kRowByCode[code]];
}

uint16_t evdevKey(CGKeyCode code) {
  const KeyPosition *key = keyPosition(code);
  return key != nullptr ? key->evdev : uint16_t{KEY_RESERVED};
}

}  // namespace platform
