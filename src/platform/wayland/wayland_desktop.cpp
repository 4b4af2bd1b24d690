// The Wayland desktop: every posted event replayed through the virtual devices and
// written to the compositor at once, so each command has reached it before the next
// is read. Only "chk" and the end wait for the compositor to answer.
#include "platform/wayland/wayland_desktop.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/notes.h"
#include "platform/desktop/evdev_button.h"
#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/key_positions.h"
#include "platform/desktop/seat_keymap.h"
#include "platform/desktop/typed_text.h"
#include "platform/wayland/keyboard.h"
#include "platform/wayland/layout.h"
#include "platform/wayland/outputs.h"
#include "platform/wayland/wheel.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {
// How long a write may wait for a compositor that reads nothing before it counts as gone.
constexpr int kWriteLimitMs = 10000;
}  // namespace

struct WaylandDesktop::Compositor {
  wl_display *display = nullptr;
  wl_registry *registry = nullptr;
  wl_seat *seat = nullptr;
  uint32_t seatCapabilities = 0;
  zxdg_output_manager_v1 *outputManager = nullptr;
  zwlr_virtual_pointer_manager_v1 *pointerManager = nullptr;
  zwp_virtual_keyboard_manager_v1 *keyboardManager = nullptr;
  Outputs outputs;
  std::string seatKeymap;
  diagnostics::Notes *notes = nullptr;

  zwlr_virtual_pointer_v1 *pointer = nullptr;
  Keyboard keyboard;
  bool lost = false;  // the connection broke: nothing is sent on it again

  std::vector<uint32_t> buttonsHeld;
  // The point of the last motion, within the layout box it was made in. Wayland
  // tells no client where the cursor is: this is where this process put it.
  std::optional<AbsolutePoint> lastPoint;
  CGRect lastBox{};
  CGPoint lastLocation{0, 0};
  int64_t carriedVertical = 0;
  int64_t carriedHorizontal = 0;
  char16_t pendingHigh = 0;
  // The outputs as activeDisplays() last read them, serving until the next post.
  std::vector<CGRect> displays;
  bool displaysKnown = false;

  bool live() const { return display != nullptr && !lost; }
  bool usable() const { return live() && pointer != nullptr && keyboard.device != nullptr; }
};

namespace {

using Compositor = WaylandDesktop::Compositor;

// libwayland's own complaints would reach standard error, which stays ours to write.
void quietLog(const char *, va_list) {}

uint32_t now() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Writes what libwayland holds, waiting while the compositor's socket is full.
void send(Compositor &compositor) {
  if (!compositor.live()) return;
  while (wl_display_flush(compositor.display) < 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      compositor.lost = true;
      return;
    }
    pollfd writable{wl_display_get_fd(compositor.display), POLLOUT, 0};
    int ready = 0;
    // A signal (a stop request) interrupts the wait; the compositor is not lost by it.
    do {
      ready = poll(&writable, 1, kWriteLimitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
      compositor.lost = true;
      return;
    }
  }
}

void roundTrip(Compositor &compositor) {
  if (compositor.live() && wl_display_roundtrip(compositor.display) < 0) compositor.lost = true;
}

// Handles what the compositor has sent by now, without waiting for more.
void readArrived(Compositor &compositor) {
  if (!compositor.live()) return;
  wl_display *display = compositor.display;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) {
      compositor.lost = true;
      return;
    }
  }
  send(compositor);
  pollfd readable{wl_display_get_fd(display), POLLIN, 0};
  if (compositor.live() && poll(&readable, 1, 0) > 0) {
    if (wl_display_read_events(display) < 0) compositor.lost = true;
  } else {
    wl_display_cancel_read(display);
  }
  if (compositor.live() && wl_display_dispatch_pending(display) < 0) compositor.lost = true;
}

// The registry.

void capabilities(void *data, wl_seat *, uint32_t capabilities) {
  static_cast<Compositor *>(data)->seatCapabilities = capabilities;
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener kSeatListener{capabilities, seatName};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
            uint32_t version) {
  auto &compositor = *static_cast<Compositor *>(data);
  auto bind = [&](const wl_interface *wanted, uint32_t highest) {
    return wl_registry_bind(registry, name, wanted, std::min(version, highest));
  };
  std::string_view named(interface);
  if (named == wl_seat_interface.name && compositor.seat == nullptr) {
    compositor.seat = static_cast<wl_seat *>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(compositor.seat, &kSeatListener, &compositor);
  } else if (named == wl_output_interface.name) {
    addOutput(compositor.outputs, static_cast<wl_output *>(bind(&wl_output_interface, 3)), name,
              compositor.outputManager);
  } else if (named == zxdg_output_manager_v1_interface.name) {
    compositor.outputManager =
        static_cast<zxdg_output_manager_v1 *>(bind(&zxdg_output_manager_v1_interface, 3));
  } else if (named == zwlr_virtual_pointer_manager_v1_interface.name) {
    compositor.pointerManager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
        bind(&zwlr_virtual_pointer_manager_v1_interface, 2));
  } else if (named == zwp_virtual_keyboard_manager_v1_interface.name) {
    compositor.keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
        bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void globalRemove(void *data, wl_registry *, uint32_t name) {
  auto &compositor = *static_cast<Compositor *>(data);
  removeOutput(compositor.outputs, name);
  compositor.displaysKnown = false;
}

const wl_registry_listener kRegistryListener{global, globalRemove};

// The seat's keyboard, asked once for the keymap that the user types with.

void readSeatKeymap(Compositor &compositor) {
  if ((compositor.seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) return;
  wl_keyboard *keyboard = wl_seat_get_keyboard(compositor.seat);
  SeatKeymap keymap;
  listenForKeymap(keyboard, keymap);
  roundTrip(compositor);
  compositor.seatKeymap = keymap.text;
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}

// Posting.

const std::vector<CGRect> &outputsNow(Compositor &compositor) {
  if (compositor.displaysKnown) return compositor.displays;
  readArrived(compositor);
  // A new output is described in answer to our request for it.
  if (outputsPending(compositor.outputs, compositor.outputManager != nullptr)) {
    describeOutputs(compositor.outputs, compositor.outputManager);
    roundTrip(compositor);
  }
  outputRectangles(compositor.outputs, compositor.displays);
  compositor.displaysKnown = compositor.live();
  return compositor.displays;
}

void movePointer(Compositor &compositor, CGPoint location, bool onlyIfElsewhere) {
  auto box = layoutBox(outputsNow(compositor));
  if (!box) return;
  auto point = absolutePoint(*box, location);
  if (!point) return;
  bool there = compositor.lastPoint == point &&
               CGRectGetMinX(compositor.lastBox) == CGRectGetMinX(*box) &&
               CGRectGetMinY(compositor.lastBox) == CGRectGetMinY(*box);
  if (onlyIfElsewhere && there) return;
  zwlr_virtual_pointer_v1_motion_absolute(compositor.pointer, now(), point->x, point->y,
                                          point->xExtent, point->yExtent);
  zwlr_virtual_pointer_v1_frame(compositor.pointer);
  compositor.lastPoint = point;
  compositor.lastBox = *box;
}

void scrollAxis(Compositor &compositor, uint32_t time, wl_pointer_axis axis, AxisMotion motion) {
  if (motion.pixels == 0) return;
  wl_fixed_t amount = wl_fixed_from_int(motion.pixels);
  if (motion.steps != 0) {
    zwlr_virtual_pointer_v1_axis_discrete(compositor.pointer, time, axis, amount, motion.steps);
  } else {
    zwlr_virtual_pointer_v1_axis(compositor.pointer, time, axis, amount);
  }
}

}  // namespace

WaylandDesktop::WaylandDesktop(const char *displayName, Host host)
    : compositor_(std::make_unique<Compositor>()) {
  Compositor &compositor = *compositor_;
  compositor.notes = host.notes;
  wl_log_set_handler_client(quietLog);
  compositor.display = wl_display_connect(displayName);
  if (compositor.display == nullptr) return;
  compositor.registry = wl_display_get_registry(compositor.display);
  wl_registry_add_listener(compositor.registry, &kRegistryListener, &compositor);
  roundTrip(compositor);
  if (!compositor.live() || compositor.seat == nullptr || compositor.pointerManager == nullptr ||
      compositor.keyboardManager == nullptr) {
    return;
  }
  describeOutputs(compositor.outputs, compositor.outputManager);
  roundTrip(compositor);
  readSeatKeymap(compositor);
  if (!compositor.live() || !prepareKeyboard(compositor.keyboard, compositor.seatKeymap)) return;

  compositor.keyboard.display = compositor.display;
  startFlow(compositor.keyboard.flow, compositor.display, host.waits);
  compositor.keyboard.device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
      compositor.keyboardManager, compositor.seat);
  uploadKeymap(compositor.keyboard);
  if (zwlr_virtual_pointer_manager_v1_get_version(compositor.pointerManager) >=
      ZWLR_VIRTUAL_POINTER_MANAGER_V1_CREATE_VIRTUAL_POINTER_WITH_OUTPUT_SINCE_VERSION) {
    // No output: absolute motion spans the whole layout.
    compositor.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
        compositor.pointerManager, compositor.seat, nullptr);
  } else {
    compositor.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
        compositor.pointerManager, compositor.seat);
  }
  // A compositor that refuses the devices ends the connection with an error.
  roundTrip(compositor);
}

WaylandDesktop::~WaylandDesktop() {
  Compositor &compositor = *compositor_;
  if (compositor.display == nullptr) return;
  if (compositor.pointer != nullptr) zwlr_virtual_pointer_v1_destroy(compositor.pointer);
  destroyKeyboard(compositor.keyboard);
  destroyOutputs(compositor.outputs);
  if (compositor.pointerManager != nullptr) {
    zwlr_virtual_pointer_manager_v1_destroy(compositor.pointerManager);
  }
  if (compositor.keyboardManager != nullptr) {
    zwp_virtual_keyboard_manager_v1_destroy(compositor.keyboardManager);
  }
  if (compositor.outputManager != nullptr) zxdg_output_manager_v1_destroy(compositor.outputManager);
  if (compositor.seat != nullptr) wl_seat_destroy(compositor.seat);
  if (compositor.registry != nullptr) wl_registry_destroy(compositor.registry);
  if (compositor.live()) wl_display_flush(compositor.display);
  wl_display_disconnect(compositor.display);
}

bool WaylandDesktop::usable() const { return compositor_->usable(); }

void WaylandDesktop::askXClients(
    std::function<bool(std::chrono::steady_clock::time_point)> caughtUp) {
  compositor_->keyboard.xClientCaughtUp = std::move(caughtUp);
}

void WaylandDesktop::finish() {
  Compositor &compositor = *compositor_;
  if (!compositor.usable()) return;
  // Taking the devices away releases nothing by itself on every compositor.
  uint32_t time = now();
  releaseKeys(compositor.keyboard, time);
  for (uint32_t held : compositor.buttonsHeld) {
    zwlr_virtual_pointer_v1_button(compositor.pointer, time, held,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(compositor.pointer);
  }
  compositor.buttonsHeld.clear();
  send(compositor);
  roundTrip(compositor);
}

// Events are made whether or not a compositor takes them. Wayland has no global cursor
// query: the cursor read is where this process put the pointer last, no failure.
bool WaylandDesktop::creates(Creation) { return true; }

CGPoint WaylandDesktop::cursorLocation() { return compositor_->lastLocation; }

bool WaylandDesktop::takesEvents() { return compositor_->usable(); }

void WaylandDesktop::moveTo(CGPoint location) {
  compositor_->lastLocation = location;
  movePointer(*compositor_, location, false);
}

// The pointer goes there unless this process put it there already.
void WaylandDesktop::button(PointerButton button, CGPoint location, bool down) {
  Compositor &compositor = *compositor_;
  compositor.lastLocation = location;
  movePointer(compositor, location, true);
  uint32_t code = evdevButton(button);
  zwlr_virtual_pointer_v1_button(
      compositor.pointer, now(), code,
      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(compositor.pointer);
  auto &held = compositor.buttonsHeld;
  auto at = std::find(held.begin(), held.end(), code);
  if (down && at == held.end()) held.push_back(code);
  if (!down && at != held.end()) held.erase(at);
}

void WaylandDesktop::key(CGKeyCode keyCode, bool down) {
  uint16_t code = evdevKey(keyCode);
  if (code == KEY_RESERVED) {
    diagnostics::noteNoKey(compositor_->notes, keyCode);
    return;
  }
  pressKey(compositor_->keyboard, now(), code, down);
}

void WaylandDesktop::text(std::u16string_view units) {
  Compositor &compositor = *compositor_;
  std::vector<uint32_t> keysyms;
  for (char32_t codePoint : decodeUtf16(compositor.pendingHigh, units)) {
    if (unsigned long keysym = keysymFor(codePoint))
      keysyms.push_back(static_cast<uint32_t>(keysym));
  }
  if (!keysyms.empty()) typeKeysyms(compositor.keyboard, now(), keysyms);
}

void WaylandDesktop::wheel(int32_t verticalPixels, int32_t horizontalPixels) {
  Compositor &compositor = *compositor_;
  AxisMotion vertical = axisMotion(compositor.carriedVertical, verticalPixels);
  AxisMotion horizontal = axisMotion(compositor.carriedHorizontal, horizontalPixels);
  if (vertical.pixels == 0 && horizontal.pixels == 0) return;
  uint32_t time = now();
  zwlr_virtual_pointer_v1_axis_source(compositor.pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
  scrollAxis(compositor, time, WL_POINTER_AXIS_VERTICAL_SCROLL, vertical);
  scrollAxis(compositor, time, WL_POINTER_AXIS_HORIZONTAL_SCROLL, horizontal);
  zwlr_virtual_pointer_v1_frame(compositor.pointer);
}

void WaylandDesktop::flush() { send(*compositor_); }

void WaylandDesktop::forgetReadings() { compositor_->displaysKnown = false; }

const std::vector<CGRect> &WaylandDesktop::activeDisplays() {
  Compositor &compositor = *compositor_;
  if (!compositor.live()) {
    compositor.displays.clear();
    return compositor.displays;
  }
  return outputsNow(compositor);
}

// There is no permission to ask for: a compositor that took both devices takes our
// events. The round trip makes the answer current: a compositor that went away since
// the last event is noticed, and everything posted before has been taken when the
// answer is given.
bool WaylandDesktop::accessibilityTrusted(bool) {
  Compositor &compositor = *compositor_;
  send(compositor);
  roundTrip(compositor);
  return compositor.usable();
}

}  // namespace platform::wayland
