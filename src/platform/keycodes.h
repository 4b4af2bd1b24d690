// macOS virtual key codes by their platform names (the kVK_ constants).
#pragma once

#if defined(__APPLE__) && !defined(INPUTSYNTH_STANDIN)

#include <Carbon/Carbon.h>

#else

// Off macOS, the codes that inputsynth names, with the platform's values.
enum : unsigned short {
  kVK_ANSI_A = 0x00,
  kVK_RightCommand = 0x36,
  kVK_Command = 0x37,
  kVK_Shift = 0x38,
  kVK_CapsLock = 0x39,
  kVK_Option = 0x3A,
  kVK_Control = 0x3B,
  kVK_RightShift = 0x3C,
  kVK_RightOption = 0x3D,
  kVK_RightControl = 0x3E,
  kVK_Function = 0x3F,
};

#endif
