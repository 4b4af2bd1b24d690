// The keymap of a Wayland seat's keyboard (XKB's text form), as its keymap events give
// it: a keyboard listener that keeps the latest one and nothing else. Only for the
// desktops that link libwayland.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

struct SeatKeymap {
  std::string text;      // empty until a keymap came
  uint64_t changes = 0;  // how many keymaps came: a new one is a change of layout
};

namespace seat_keymap_detail {

inline void keymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      auto &seat = *static_cast<SeatKeymap *>(data);
      seat.text.assign(static_cast<const char *>(text),
                       strnlen(static_cast<const char *>(text), size));
      ++seat.changes;
      munmap(text, size);
    }
  }
  close(fd);
}
inline void enter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
inline void leave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
inline void key(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}
inline void modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
inline void repeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}

inline constexpr wl_keyboard_listener kListener{keymap, enter, leave, key, modifiers, repeatInfo};

}  // namespace seat_keymap_detail

// Keeps the keyboard's keymaps in `into` from the next dispatch on.
inline void listenForKeymap(wl_keyboard *keyboard, SeatKeymap &into) {
  wl_keyboard_add_listener(keyboard, &seat_keymap_detail::kListener, &into);
}

}  // namespace platform
