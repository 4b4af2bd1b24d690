// IBus is a D-Bus server of its own. Its bus delivers to a connection that asks with an
// eavesdropping match the questions that gnome-shell puts to the input context and
// their answers, so the watch sees each key go in and come out without taking part.
#include "platform/gnome/ibus_watch.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace platform::gnome {

namespace {

constexpr const char *kInputContext = "org.freedesktop.IBus.InputContext";
// IBus's modifier state: X's masks, and its own bit for a release.
constexpr uint32_t kShiftMask = 1U << 0;
constexpr uint32_t kLockMask = 1U << 1;
constexpr uint32_t kReleaseMask = 1U << 30;
constexpr uint32_t kShiftL = 0xffe1, kShiftR = 0xffe2, kCapsLock = 0xffe5;
// Waits in a row in which IBus was asked about none of the keys before they are taken
// not to go through it.
constexpr int kMisses = 3;
// How long IBus may take to answer our own questions as the watch starts.
constexpr uint64_t kAnswerLimitUs = 500'000;

std::string firstLine(const char *path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Where ibus-daemon leaves its address for a display: the user's configuration folder,
// ibus/bus/MACHINE-HOST-DISPLAY, HOST "unix" for a local display.
std::string addressFile() {
  std::string machine = firstLine("/var/lib/dbus/machine-id");
  if (machine.empty()) machine = firstLine("/etc/machine-id");
  if (machine.empty()) return "";
  std::string display;
  if (const char *wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != 0) {
    display = "unix-" + std::string(wayland);
  } else if (const char *x = std::getenv("DISPLAY"); x != nullptr && *x != 0) {
    std::string_view name(x);
    size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return "";
    std::string_view host = name.substr(0, colon);
    std::string_view number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    display = std::string(host.empty() ? "unix" : host) + "-" + std::string(number);
  } else {
    return "";
  }
  std::string config;
  if (const char *dir = std::getenv("XDG_CONFIG_HOME"); dir != nullptr && *dir == '/') {
    config = dir;
  } else if (const char *home = std::getenv("HOME"); home != nullptr && *home != 0) {
    config = std::string(home) + "/.config";
  } else {
    return "";
  }
  return config + "/ibus/bus/" + machine + "-" + display;
}

}  // namespace

std::string ibusAddress() {
  if (const char *given = std::getenv("IBUS_ADDRESS"); given != nullptr && *given != 0) {
    return given;
  }
  std::string file = addressFile();
  if (file.empty()) return "";
  std::ifstream in(file);
  constexpr std::string_view kKey = "IBUS_ADDRESS=";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, kKey.size(), kKey) == 0) return line.substr(kKey.size());
  }
  return "";
}

IbusWatch::~IbusWatch() { sd_bus_flush_close_unref(bus_); }

bool IbusWatch::open(std::string &why) {
  std::string at = ibusAddress();
  if (at.empty()) {
    why = "no IBus address for this session";
    return false;
  }
  if (sd_bus_new(&bus_) < 0) {
    bus_ = nullptr;
    why = "no bus connection could be made";
    return false;
  }
  // IBus's bus understands quoted match rules only. sd-bus knows no eavesdropping
  // rules: they are asked for by hand, and every message comes through one filter.
  auto eavesdrop = [&](const char *rule) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "AddMatch", &error, nullptr, "s", rule);
    sd_bus_error_free(&error);
    return r >= 0;
  };
  // An IBus that does not answer soon is not waited for.
  sd_bus_set_method_call_timeout(bus_, kAnswerLimitUs);
  if (sd_bus_set_address(bus_, at.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
      sd_bus_start(bus_) < 0 || sd_bus_add_filter(bus_, nullptr, &IbusWatch::seen, this) < 0 ||
      !eavesdrop("eavesdrop='true',type='method_call',"
                 "interface='org.freedesktop.IBus.InputContext'") ||
      !eavesdrop("eavesdrop='true',type='method_return'")) {
    bus_ = sd_bus_flush_close_unref(bus_);
    why = "IBus at " + at + " could not be watched";
    return false;
  }
  // Whether a text field has the focus now; later FocusIn and FocusOut say when that
  // changes.
  sd_bus_message *reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  focused_ =
      sd_bus_call_method(bus_, "org.freedesktop.IBus", "/org/freedesktop/IBus",
                         "org.freedesktop.IBus", "CurrentInputContext", &error, &reply, "") >= 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return true;
}

// Every message is taken here, so that sd-bus answers none: an answer of ours to a
// question put to IBus would reach whoever asked before IBus's own.
int IbusWatch::seen(sd_bus_message *m, void *self, sd_bus_error *) {
  static_cast<IbusWatch *>(self)->take(m);
  return 1;
}

void IbusWatch::take(sd_bus_message *m) {
  uint8_t type = 0;
  sd_bus_message_get_type(m, &type);
  if (type == SD_BUS_MESSAGE_METHOD_RETURN) {
    const char *to = sd_bus_message_get_destination(m);
    uint64_t serial = 0;
    if (to != nullptr && sd_bus_message_get_reply_cookie(m, &serial) >= 0) {
      open_.erase({to, serial});
    }
    return;
  }
  if (sd_bus_message_is_method_call(m, kInputContext, "ProcessKeyEvent") > 0) {
    const char *from = sd_bus_message_get_sender(m);
    uint64_t serial = 0;
    if (from != nullptr && sd_bus_message_get_cookie(m, &serial) >= 0) {
      open_.insert({from, serial});
      ++asked_;
    }
    uint32_t keyval = 0, keycode = 0, state = 0;
    if (sd_bus_message_read(m, "uuu", &keyval, &keycode, &state) > 0) seeKey(keyval, state);
  } else if (sd_bus_message_is_method_call(m, kInputContext, "FocusIn") > 0) {
    focused_ = true;
    misses_ = 0;
  } else if (sd_bus_message_is_method_call(m, kInputContext, "FocusOut") > 0) {
    focused_ = false;
  }
}

// A key's state is the seat's before the key; the key's own change follows from it.
void IbusWatch::seeKey(uint32_t keyval, uint32_t state) {
  bool release = (state & kReleaseMask) != 0;
  seatKnown_ = true;
  seatShift_ = (state & kShiftMask) != 0;
  seatLocked_ = (state & kLockMask) != 0;
  if (keyval == kShiftL || keyval == kShiftR) {
    // The other Shift key may still be down; nothing says so but a later key.
    seatShift_ = !release;
  } else if (keyval == kCapsLock && !release) {
    // A press locks; the release after a press that found it locked unlocks.
    lockedBeforePress_ = seatLocked_;
    seatLocked_ = true;
  } else if (keyval == kCapsLock) {
    seatLocked_ = !lockedBeforePress_;
  }
}

void IbusWatch::readArrived() {
  if (bus_ == nullptr) return;
  int r = 0;
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {
  }
  // IBus went away: nothing to watch, and nothing that holds keys back.
  if (r < 0 && r != -EINTR) {
    bus_ = sd_bus_flush_close_unref(bus_);
    open_.clear();
    focused_ = false;
  }
}

bool IbusWatch::focused() {
  readArrived();
  return focused_;
}

bool IbusWatch::caughtUp(uint64_t keys, std::chrono::steady_clock::duration limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  bool done = false;
  for (;;) {
    readArrived();
    if (bus_ == nullptr) break;
    if (asked_ >= keys && open_.empty()) {
      done = true;
      break;
    }
    auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    int r = sd_bus_wait(
        bus_,
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    if (r < 0 && r != -EINTR) break;
  }
  // IBus was asked about none of the keys, several times over: they do not go through
  // it (a client that takes keys without an input method), until a text field has its
  // focus again. Once was not enough under load: a whole text then went unwatched.
  if (!done && keys > 0 && asked_ == 0) {
    if (++misses_ >= kMisses) focused_ = false;
  } else if (asked_ > 0) {
    misses_ = 0;
  }
  asked_ = 0;
  // A question that was never answered in time is not waited for again.
  if (!done) open_.clear();
  return done;
}

}  // namespace platform::gnome
