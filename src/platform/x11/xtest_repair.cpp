// The state of the XTest devices read with XInput (the devices that XTest's fake
// events come from, named "... XTEST pointer" and "... XTEST keyboard"), and what
// they hold released through XTest itself.
#include "platform/x11/xtest_repair.h"

#include <cstring>
#include <string_view>

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

namespace platform::x11 {

namespace {

bool isXTestDevice(const XDeviceInfo &device) {
  std::string_view name = device.name != nullptr ? device.name : "";
  return name.find("XTEST") != std::string_view::npos;
}

bool isSet(const char *bits, int index) { return (bits[index / 8] & (1 << (index % 8))) != 0; }

// Releases what one device holds: keycodes of its key state, buttons of its button state.
int releaseHeld(Display *display, XDevice *device) {
  int released = 0;
  XDeviceState *state = XQueryDeviceState(display, device);
  if (state == nullptr) return 0;
  auto *item = reinterpret_cast<char *>(state->data);
  for (int i = 0; i < state->num_classes; ++i) {
    auto *input = reinterpret_cast<XInputClass *>(item);
    if (input->c_class == KeyClass) {
      auto *keys = reinterpret_cast<XKeyState *>(input);
      for (int code = 8; code < keys->num_keys && code < 256; ++code) {
        if (!isSet(keys->keys, code)) continue;
        XTestFakeKeyEvent(display, static_cast<unsigned>(code), False, CurrentTime);
        ++released;
      }
    } else if (input->c_class == ButtonClass) {
      auto *buttons = reinterpret_cast<XButtonState *>(input);
      // Button 0 is no button; the wheel's clicks are never held.
      for (int button = 1; button < buttons->num_buttons && button < 256; ++button) {
        if (!isSet(buttons->buttons, button)) continue;
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
        ++released;
      }
    }
    item += input->length;
  }
  XFreeDeviceState(state);
  return released;
}

}  // namespace

int releaseWhatXTestHolds(Display *display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return 0;
  int count = 0;
  XDeviceInfo *devices = XListInputDevices(display, &count);
  int released = 0;
  for (int i = 0; devices != nullptr && i < count; ++i) {
    if (!isXTestDevice(devices[i])) continue;
    XDevice *device = XOpenDevice(display, devices[i].id);
    if (device == nullptr) continue;
    released += releaseHeld(display, device);
    XCloseDevice(display, device);
  }
  if (devices != nullptr) XFreeDeviceList(devices);
  if (released > 0) XSync(display, False);
  return released;
}

}  // namespace platform::x11
