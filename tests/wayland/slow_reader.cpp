// A Wayland client that reads its socket slowly on purpose: one read, then a sleep,
// over and over, behind an overlay that takes the keyboard. It counts the key presses
// that reach it and writes the count to a file, or "lost" when its compositor drops
// it. Usage: slow-reader OUT SLEEP_MS (OUT.ready appears once it has the keyboard).
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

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

namespace {

struct Reader {
  wl_compositor *compositor = nullptr;
  wl_shm *shm = nullptr;
  wl_seat *seat = nullptr;
  wl_keyboard *keyboard = nullptr;
  zwlr_layer_shell_v1 *layers = nullptr;
  wl_surface *surface = nullptr;
  wl_buffer *buffer = nullptr;
  bool focused = false;
  long presses = 0;
};

void writeFile(const std::string &path, const std::string &text) {
  std::string partial = path + ".part";
  if (FILE *file = std::fopen(partial.c_str(), "w")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
    std::rename(partial.c_str(), path.c_str());
  }
}

void keymap(void *, wl_keyboard *, uint32_t, int32_t fd, uint32_t) { close(fd); }
void enter(void *data, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {
  static_cast<Reader *>(data)->focused = true;
}
void leave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
void key(void *data, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) ++static_cast<Reader *>(data)->presses;
}
void modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void repeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{keymap, enter, leave, key, modifiers, repeatInfo};

void capabilities(void *data, wl_seat *seat, uint32_t capabilities) {
  auto &reader = *static_cast<Reader *>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && reader.keyboard == nullptr) {
    reader.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(reader.keyboard, &kKeyboardListener, &reader);
  }
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener kSeatListener{capabilities, seatName};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
            uint32_t version) {
  auto &reader = *static_cast<Reader *>(data);
  std::string_view named(interface);
  if (named == wl_compositor_interface.name) {
    reader.compositor =
        static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (named == wl_shm_interface.name) {
    reader.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (named == wl_seat_interface.name && reader.seat == nullptr) {
    reader.seat = static_cast<wl_seat *>(
        wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(reader.seat, &kSeatListener, &reader);
  } else if (named == zwlr_layer_shell_v1_interface.name) {
    reader.layers = static_cast<zwlr_layer_shell_v1 *>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 3));
  }
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kRegistryListener{global, globalRemove};

void configure(void *data, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
               uint32_t height) {
  auto &reader = *static_cast<Reader *>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (reader.buffer == nullptr && width > 0 && height > 0) {
    int32_t stride = static_cast<int32_t>(width) * 4;
    int32_t size = stride * static_cast<int32_t>(height);
    int fd = memfd_create("slow-reader", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, size) == 0) {
      wl_shm_pool *pool = wl_shm_create_pool(reader.shm, fd, size);
      reader.buffer =
          wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width),
                                    static_cast<int32_t>(height), stride, WL_SHM_FORMAT_XRGB8888);
      wl_shm_pool_destroy(pool);
      wl_surface_attach(reader.surface, reader.buffer, 0, 0);
    }
    if (fd >= 0) close(fd);
  }
  wl_surface_commit(reader.surface);
}
void closed(void *, zwlr_layer_surface_v1 *) {}
const zwlr_layer_surface_v1_listener kLayerListener{configure, closed};

// One read of what has arrived, if anything has: at most one buffer's worth of
// libwayland (4 KB), then its events.
bool readOnce(wl_display *display) {
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd readable{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&readable, 1, 0) > 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_pending(display) >= 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: slow-reader OUT SLEEP_MS\n");
    return 2;
  }
  std::string out = argv[1];
  auto pause = std::chrono::milliseconds(std::atoi(argv[2]));
  wl_display *display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  Reader reader;
  wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &reader);
  wl_display_roundtrip(display);
  if (reader.compositor == nullptr || reader.shm == nullptr || reader.layers == nullptr) return 1;
  reader.surface = wl_compositor_create_surface(reader.compositor);
  auto *layer = zwlr_layer_shell_v1_get_layer_surface(
      reader.layers, reader.surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "slow-reader");
  zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, &reader);
  zwlr_layer_surface_v1_set_anchor(
      layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer, 1);
  wl_surface_commit(reader.surface);
  // At full speed until it has the keyboard; slowly from then on.
  while (!reader.focused) {
    if (wl_display_dispatch(display) < 0) {
      writeFile(out, "lost\n");
      return 1;
    }
  }
  writeFile(out, "0\n");
  writeFile(out + ".ready", "");
  long written = 0;
  for (;;) {
    std::this_thread::sleep_for(pause);
    if (!readOnce(display)) {
      writeFile(out, "lost\n");
      return 1;
    }
    if (reader.presses != written) {
      written = reader.presses;
      writeFile(out, std::to_string(written) + "\n");
    }
  }
}
