// The Linux input code of a pointer button, as the Wayland desktops send buttons.
#pragma once

#include <cstdint>

#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/real_desktop.h"

namespace platform {

inline uint16_t evdevButton(PointerButton button) {
  switch (button) {
    case PointerButton::right:
      return BTN_RIGHT;
    case PointerButton::middle:
      return BTN_MIDDLE;
    case PointerButton::left:
      break;
  }
  return BTN_LEFT;
}

}  // namespace platform
