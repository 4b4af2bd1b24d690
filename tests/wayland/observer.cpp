// The observer client: one layer-shell overlay per output, anchored to all edges
// with exclusive keyboard interactivity, and the seat's devices taken whenever the
// seat offers them (they come and go with inputsynth's virtual devices).
#include "observer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

// The layer-shell header names an argument `namespace`, which C++ cannot take.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include "xdg-output-unstable-v1-client-protocol.h"

namespace wltest {

struct Overlay {
  Observer::Client *client = nullptr;
  wl_output *output = nullptr;
  zxdg_output_v1 *logical = nullptr;
  int32_t x = 0, y = 0;
  wl_surface *surface = nullptr;
  zwlr_layer_surface_v1 *layer = nullptr;
  wl_buffer *buffer = nullptr;
  bool configured = false;
};

struct Observer::Client {
  wl_display *display = nullptr;
  wl_registry *registry = nullptr;
  wl_compositor *compositor = nullptr;
  wl_shm *shm = nullptr;
  wl_seat *seat = nullptr;
  zwlr_layer_shell_v1 *layers = nullptr;
  zxdg_output_manager_v1 *outputManager = nullptr;
  std::vector<std::unique_ptr<Overlay>> overlays;
  wl_pointer *pointer = nullptr;
  wl_keyboard *keyboard = nullptr;
  uint32_t capabilities = 0;
  Overlay *under = nullptr;  // the overlay the pointer is over
  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap *keymap = nullptr;
  xkb_state *state = nullptr;
  int32_t discrete[2] = {0, 0};
  std::vector<Seen> seen;
  std::string text;
  std::set<uint32_t> keys, buttons;

  Seen event(Seen::Kind kind) {
    Seen s;
    s.kind = kind;
    if (state != nullptr) {
      auto active = [&](const char *name) {
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
      };
      s.shift = active(XKB_MOD_NAME_SHIFT);
      s.control = active(XKB_MOD_NAME_CTRL);
      s.alt = active(XKB_MOD_NAME_ALT);
      s.logo = active(XKB_MOD_NAME_LOGO);
    }
    return s;
  }
  void at(Seen &s, wl_fixed_t x, wl_fixed_t y) {
    s.x = wl_fixed_to_double(x) + (under != nullptr ? under->x : 0);
    s.y = wl_fixed_to_double(y) + (under != nullptr ? under->y : 0);
  }
};

namespace {

using Client = Observer::Client;

// Pointer.

void pointerEnter(void *data, wl_pointer *, uint32_t, wl_surface *surface, wl_fixed_t x,
                  wl_fixed_t y) {
  auto &c = *static_cast<Client *>(data);
  c.under = nullptr;
  for (auto &overlay : c.overlays) {
    if (overlay->surface == surface) c.under = overlay.get();
  }
  Seen s = c.event(Seen::enter);
  c.at(s, x, y);
  c.seen.push_back(s);
}
void pointerLeave(void *data, wl_pointer *, uint32_t, wl_surface *) {
  static_cast<Client *>(data)->under = nullptr;
}
void pointerMotion(void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto &c = *static_cast<Client *>(data);
  Seen s = c.event(Seen::motion);
  c.at(s, x, y);
  c.seen.push_back(s);
}
void pointerButton(void *data, wl_pointer *, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  auto &c = *static_cast<Client *>(data);
  Seen s = c.event(Seen::button);
  s.code = button;
  s.press = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (s.press) {
    c.buttons.insert(button);
  } else {
    c.buttons.erase(button);
  }
  c.seen.push_back(s);
}
void pointerAxis(void *data, wl_pointer *, uint32_t, uint32_t axis, wl_fixed_t value) {
  auto &c = *static_cast<Client *>(data);
  Seen s = c.event(Seen::axis);
  s.code = axis;
  s.value = wl_fixed_to_double(value);
  // The steps come before their amount, in the same frame.
  s.discrete = c.discrete[axis];
  c.discrete[axis] = 0;
  c.seen.push_back(s);
}
void pointerFrame(void *data, wl_pointer *) {
  auto &c = *static_cast<Client *>(data);
  c.discrete[0] = c.discrete[1] = 0;
}
void pointerAxisSource(void *, wl_pointer *, uint32_t) {}
void pointerAxisStop(void *, wl_pointer *, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void *data, wl_pointer *, uint32_t axis, int32_t discrete) {
  if (axis < 2) static_cast<Client *>(data)->discrete[axis] = discrete;
}
void pointerAxisValue120(void *, wl_pointer *, uint32_t, int32_t) {}
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
// libwayland 1.22 added this event; the seat is bound below the version that sends it.
void pointerAxisRelativeDirection(void *, wl_pointer *, uint32_t, uint32_t) {}
#endif
const wl_pointer_listener kPointerListener{
    pointerEnter,
    pointerLeave,
    pointerMotion,
    pointerButton,
    pointerAxis,
    pointerFrame,
    pointerAxisSource,
    pointerAxisStop,
    pointerAxisDiscrete,
    pointerAxisValue120,
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    pointerAxisRelativeDirection,
#endif
};

// Keyboard.

void keyboardKeymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size) {
  auto &c = *static_cast<Client *>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      xkb_keymap *keymap =
          xkb_keymap_new_from_buffer(c.context, static_cast<const char *>(text),
                                     strnlen(static_cast<const char *>(text), size),
                                     XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(text, size);
      if (keymap != nullptr) {
        if (c.state != nullptr) xkb_state_unref(c.state);
        if (c.keymap != nullptr) xkb_keymap_unref(c.keymap);
        c.keymap = keymap;
        c.state = xkb_state_new(keymap);
      }
    }
  }
  close(fd);
  c.seen.push_back(c.event(Seen::keymap));
}
void keyboardEnter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
void keyboardLeave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
void keyboardKey(void *data, wl_keyboard *, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto &c = *static_cast<Client *>(data);
  Seen s = c.event(Seen::key);
  s.code = key;
  s.press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (s.press) {
    c.keys.insert(key);
    if (c.state != nullptr) {
      s.keysym = xkb_state_key_get_one_sym(c.state, key + 8);
      char utf8[64] = {};
      xkb_state_key_get_utf8(c.state, key + 8, utf8, sizeof utf8);
      s.text = utf8;
      c.text += s.text;
    }
  } else {
    c.keys.erase(key);
  }
  c.seen.push_back(s);
}
void keyboardModifiers(void *data, wl_keyboard *, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
  auto &c = *static_cast<Client *>(data);
  if (c.state != nullptr) xkb_state_update_mask(c.state, depressed, latched, locked, 0, 0, group);
}
void keyboardRepeat(void *, wl_keyboard *, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{keyboardKeymap, keyboardEnter,     keyboardLeave,
                                             keyboardKey,    keyboardModifiers, keyboardRepeat};

// The seat's devices, taken when offered and let go when withdrawn.
void seatCapabilities(void *data, wl_seat *seat, uint32_t capabilities) {
  auto &c = *static_cast<Client *>(data);
  c.capabilities = capabilities;
  bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && c.pointer == nullptr) {
    c.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(c.pointer, &kPointerListener, &c);
  } else if (!pointer && c.pointer != nullptr) {
    wl_pointer_release(c.pointer);
    c.pointer = nullptr;
  }
  if (keyboard && c.keyboard == nullptr) {
    c.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(c.keyboard, &kKeyboardListener, &c);
  } else if (!keyboard && c.keyboard != nullptr) {
    wl_keyboard_release(c.keyboard);
    c.keyboard = nullptr;
  }
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener kSeatListener{seatCapabilities, seatName};

// Outputs and overlays.

void logicalPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y) {
  auto &overlay = *static_cast<Overlay *>(data);
  overlay.x = x;
  overlay.y = y;
}
void logicalSize(void *, zxdg_output_v1 *, int32_t, int32_t) {}
void logicalDone(void *, zxdg_output_v1 *) {}
void logicalText(void *, zxdg_output_v1 *, const char *) {}
const zxdg_output_v1_listener kLogicalListener{logicalPosition, logicalSize, logicalDone,
                                               logicalText, logicalText};

// An opaque buffer of the size the compositor gave the overlay.
wl_buffer *blankBuffer(wl_shm *shm, uint32_t width, uint32_t height) {
  int32_t stride = static_cast<int32_t>(width) * 4;
  int32_t size = stride * static_cast<int32_t>(height);
  int fd = memfd_create("observer", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer *buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void layerConfigure(void *data, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
  auto &overlay = *static_cast<Overlay *>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (overlay.buffer == nullptr && width > 0 && height > 0) {
    overlay.buffer = blankBuffer(overlay.client->shm, width, height);
    wl_surface_attach(overlay.surface, overlay.buffer, 0, 0);
  }
  wl_surface_commit(overlay.surface);
  overlay.configured = true;
}
void layerClosed(void *, zwlr_layer_surface_v1 *) {}
const zwlr_layer_surface_v1_listener kLayerListener{layerConfigure, layerClosed};

void cover(Client &c, Overlay &overlay) {
  overlay.logical = zxdg_output_manager_v1_get_xdg_output(c.outputManager, overlay.output);
  zxdg_output_v1_add_listener(overlay.logical, &kLogicalListener, &overlay);
  overlay.surface = wl_compositor_create_surface(c.compositor);
  overlay.layer = zwlr_layer_shell_v1_get_layer_surface(
      c.layers, overlay.surface, overlay.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "observer");
  zwlr_layer_surface_v1_add_listener(overlay.layer, &kLayerListener, &overlay);
  zwlr_layer_surface_v1_set_anchor(
      overlay.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_exclusive_zone(overlay.layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(overlay.layer, 1);
  wl_surface_commit(overlay.surface);
}

void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
            uint32_t version) {
  auto &c = *static_cast<Client *>(data);
  std::string_view named(interface);
  auto bind = [&](const wl_interface *wanted, uint32_t highest) {
    return wl_registry_bind(registry, name, wanted, std::min(version, highest));
  };
  if (named == wl_compositor_interface.name) {
    c.compositor = static_cast<wl_compositor *>(bind(&wl_compositor_interface, 4));
  } else if (named == wl_shm_interface.name) {
    c.shm = static_cast<wl_shm *>(bind(&wl_shm_interface, 1));
  } else if (named == wl_seat_interface.name && c.seat == nullptr) {
    c.seat = static_cast<wl_seat *>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(c.seat, &kSeatListener, &c);
  } else if (named == zwlr_layer_shell_v1_interface.name) {
    c.layers = static_cast<zwlr_layer_shell_v1 *>(bind(&zwlr_layer_shell_v1_interface, 3));
  } else if (named == zxdg_output_manager_v1_interface.name) {
    c.outputManager =
        static_cast<zxdg_output_manager_v1 *>(bind(&zxdg_output_manager_v1_interface, 3));
  } else if (named == wl_output_interface.name) {
    auto overlay = std::make_unique<Overlay>();
    overlay->client = &c;
    overlay->output = static_cast<wl_output *>(bind(&wl_output_interface, 3));
    c.overlays.push_back(std::move(overlay));
  }
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kRegistryListener{global, globalRemove};

}  // namespace

Observer::Observer(const std::string &runtimeDir, const std::string &socket)
    : client_(std::make_unique<Client>()) {
  Client &c = *client_;
  c.display = wl_display_connect((runtimeDir + "/" + socket).c_str());
  if (c.display == nullptr) return;
  c.registry = wl_display_get_registry(c.display);
  wl_registry_add_listener(c.registry, &kRegistryListener, &c);
  wl_display_roundtrip(c.display);
  if (c.compositor == nullptr || c.shm == nullptr || c.layers == nullptr ||
      c.outputManager == nullptr) {
    return;
  }
  for (auto &overlay : c.overlays) cover(c, *overlay);
  // The configure, then the mapping of each overlay.
  wl_display_roundtrip(c.display);
  wl_display_roundtrip(c.display);
  take();
}

Observer::~Observer() {
  Client &c = *client_;
  if (c.display == nullptr) return;
  for (auto &overlay : c.overlays) {
    if (overlay->layer != nullptr) zwlr_layer_surface_v1_destroy(overlay->layer);
    if (overlay->surface != nullptr) wl_surface_destroy(overlay->surface);
    if (overlay->buffer != nullptr) wl_buffer_destroy(overlay->buffer);
    if (overlay->logical != nullptr) zxdg_output_v1_destroy(overlay->logical);
    wl_output_destroy(overlay->output);
  }
  if (c.pointer != nullptr) wl_pointer_release(c.pointer);
  if (c.keyboard != nullptr) wl_keyboard_release(c.keyboard);
  if (c.seat != nullptr) wl_seat_destroy(c.seat);
  if (c.layers != nullptr) zwlr_layer_shell_v1_destroy(c.layers);
  if (c.outputManager != nullptr) zxdg_output_manager_v1_destroy(c.outputManager);
  if (c.shm != nullptr) wl_shm_destroy(c.shm);
  if (c.compositor != nullptr) wl_compositor_destroy(c.compositor);
  wl_registry_destroy(c.registry);
  if (c.state != nullptr) xkb_state_unref(c.state);
  if (c.keymap != nullptr) xkb_keymap_unref(c.keymap);
  xkb_context_unref(c.context);
  wl_display_disconnect(c.display);
}

bool Observer::ready() const {
  const Client &c = *client_;
  if (c.display == nullptr || c.overlays.empty()) return false;
  return std::all_of(c.overlays.begin(), c.overlays.end(),
                     [](const auto &overlay) { return overlay->configured; });
}

std::vector<Seen> Observer::take() {
  Client &c = *client_;
  // Twice: devices that the seat offered in the first bring their own events.
  wl_display_roundtrip(c.display);
  wl_display_roundtrip(c.display);
  std::vector<Seen> seen;
  seen.swap(c.seen);
  return seen;
}

const std::string &Observer::text() const { return client_->text; }
const std::set<uint32_t> &Observer::keysHeld() const { return client_->keys; }
const std::set<uint32_t> &Observer::buttonsHeld() const { return client_->buttons; }

bool Observer::seatHasDevices() {
  wl_display_roundtrip(client_->display);
  uint32_t both = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
  return (client_->capabilities & both) == both;
}

}  // namespace wltest
