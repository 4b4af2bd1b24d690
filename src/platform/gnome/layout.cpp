// The layout's keymap, from the compositor's Wayland socket, and its keysyms.
#include "platform/gnome/layout.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/desktop/seat_keymap.h"
#include "platform/desktop/typed_text.h"

namespace platform::gnome {

namespace {

// The seat shows a keyboard only once the session's virtual keyboard is there.
constexpr auto kKeyboardLimit = std::chrono::seconds(2);
// The levels the compositor reaches by itself when it types a keysym: plain, Shift,
// the third level, and both.
constexpr xkb_level_index_t kReachedLevels = 4;

struct Seat {
  wl_seat *seat = nullptr;
  uint32_t capabilities = 0;
  std::string keymap;
};

void quietLog(const char *, va_list) {}

void capabilities(void *data, wl_seat *, uint32_t capabilities) {
  static_cast<Seat *>(data)->capabilities = capabilities;
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener kSeatListener{capabilities, seatName};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
            uint32_t version) {
  auto &seat = *static_cast<Seat *>(data);
  if (std::string_view(interface) == wl_seat_interface.name && seat.seat == nullptr) {
    seat.seat = static_cast<wl_seat *>(
        wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(seat.seat, &kSeatListener, &seat);
  }
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kRegistryListener{global, globalRemove};

}  // namespace

std::string seatKeymap() {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return "";
  wl_log_set_handler_client(quietLog);
  wl_display *display = wl_display_connect(nullptr);
  if (display == nullptr) return "";
  Seat seat;
  wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &seat);
  wl_display_roundtrip(display);
  auto limit = std::chrono::steady_clock::now() + kKeyboardLimit;
  if (seat.seat != nullptr) {
    wl_display_roundtrip(display);
    while ((seat.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 &&
           std::chrono::steady_clock::now() < limit) {
      // The capabilities come as an event of their own once the device is added.
      wl_display_flush(display);
      pollfd readable{wl_display_get_fd(display), POLLIN, 0};
      if (poll(&readable, 1, 50) > 0 && wl_display_dispatch(display) < 0) break;
    }
  }
  if (seat.seat != nullptr && (seat.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
    wl_keyboard *keyboard = wl_seat_get_keyboard(seat.seat);
    SeatKeymap keymap;
    listenForKeymap(keyboard, keymap);
    wl_display_roundtrip(display);
    wl_keyboard_destroy(keyboard);
    seat.keymap = keymap.text;
  }
  if (seat.seat != nullptr) wl_seat_destroy(seat.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return seat.keymap;
}

namespace {

// The keymap compiled, or XKB's defaults; null when neither compiles.
xkb_keymap *compiled(xkb_context *context, const std::string &keymap) {
  xkb_keymap *made = nullptr;
  if (!keymap.empty()) {
    made = xkb_keymap_new_from_string(context, keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                      XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  if (made == nullptr) {
    made = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  return made;
}

// Calls `each(code, level, syms, count)` for the levels that the compositor reaches on
// every key of the first layout.
template <typename Each>
void eachLevel(const std::string &keymap, Each each) {
  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return;
  if (xkb_keymap *map = compiled(context, keymap)) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(map); code <= xkb_keymap_max_keycode(map);
         ++code) {
      xkb_level_index_t levels = xkb_keymap_num_levels_for_key(map, code, 0);
      for (xkb_level_index_t level = 0; level < levels && level < kReachedLevels; ++level) {
        const xkb_keysym_t *syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(map, code, 0, level, &syms);
        each(map, code, level, syms, count);
      }
    }
    xkb_keymap_unref(map);
  }
  xkb_context_unref(context);
}

// Fewer modifiers first: the level that the fewest presses reach.
int rank(const LayoutKey &key) { return (key.shift ? 1 : 0) + (key.levelThree ? 2 : 0); }

// XKB numbers a key as its evdev code plus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

}  // namespace

std::string keymapOf(const std::string &layout, const std::string &variant,
                     const std::string &options) {
  std::string text;
  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return text;
  xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), options.c_str()};
  if (xkb_keymap *map = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
    if (char *written = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1)) {
      text = written;
      std::free(written);  // NOLINT(cppcoreguidelines-no-malloc): xkbcommon allocated it
    }
    xkb_keymap_unref(map);
  }
  xkb_context_unref(context);
  return text;
}

std::unordered_set<uint32_t> layoutKeysyms(const std::string &keymap) {
  std::unordered_set<uint32_t> keysyms;
  eachLevel(keymap, [&](xkb_keymap *, xkb_keycode_t, xkb_level_index_t, const xkb_keysym_t *syms,
                        int count) {
    for (int i = 0; i < count; ++i) keysyms.insert(syms[i]);
  });
  return keysyms;
}

std::unordered_map<uint32_t, LayoutKey> layoutKeys(const std::string &keymap) {
  std::unordered_map<uint32_t, LayoutKey> keys;
  eachLevel(keymap, [&](xkb_keymap *map, xkb_keycode_t code, xkb_level_index_t level,
                        const xkb_keysym_t *syms, int count) {
    if (count != 1 || code < kEvdevOffset) return;
    xkb_mod_mask_t shift = 0, third = 0;
    for (const char *name : {XKB_MOD_NAME_SHIFT}) {
      if (xkb_mod_index_t at = xkb_keymap_mod_get_index(map, name); at != XKB_MOD_INVALID) {
        shift |= 1U << at;
      }
    }
    for (const char *name : {"Mod5", "LevelThree"}) {
      if (xkb_mod_index_t at = xkb_keymap_mod_get_index(map, name); at != XKB_MOD_INVALID) {
        third |= 1U << at;
      }
    }
    // The first way to the level that Shift and the third-level key make alone.
    xkb_mod_mask_t masks[8];
    size_t ways = xkb_keymap_key_get_mods_for_level(map, code, 0, level, masks, 8);
    for (size_t i = 0; i < ways; ++i) {
      if ((masks[i] & ~(shift | third)) != 0) continue;
      LayoutKey key{code - kEvdevOffset, (masks[i] & shift) != 0, (masks[i] & third) != 0};
      // The same key one Shift away: level 0 and 1, or 2 and 3.
      xkb_level_index_t base = level & ~1U;
      const xkb_keysym_t *lower = nullptr, *upper = nullptr;
      if (xkb_keymap_key_get_syms_by_level(map, code, 0, base, &lower) == 1 &&
          xkb_keymap_key_get_syms_by_level(map, code, 0, base + 1, &upper) == 1) {
        key.shiftMatters = lower[0] != upper[0];
        key.caseLetter = base == 0 && lower[0] != upper[0] &&
                         xkb_keysym_to_upper(lower[0]) == upper[0] &&
                         xkb_keysym_to_lower(upper[0]) == lower[0];
      } else {
        key.shiftMatters = xkb_keymap_key_get_syms_by_level(map, code, 0, base + 1, &upper) > 0;
      }
      auto [at, added] = keys.emplace(syms[0], key);
      if (!added && rank(key) < rank(at->second)) at->second = key;
      return;
    }
  });
  return keys;
}

uint32_t layoutKeysymFor(const std::unordered_set<uint32_t> &layout, char32_t codePoint) {
  // Line breaks and tabs are keys of their own; the rest by the character.
  auto plain = static_cast<uint32_t>(keysymFor(codePoint));
  if (plain == 0) return 0;
  if (layout.count(plain) != 0) return plain;
  uint32_t named = xkb_utf32_to_keysym(codePoint);
  if (named != 0 && layout.count(named) != 0) return named;
  return 0;
}

}  // namespace platform::gnome
