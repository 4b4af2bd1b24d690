// A keyboard of the seat beside inputsynth's: a remote-desktop session of the tests' own
// on the private compositor's bus, as another program or another device would press
// keys. It lasts as long as the object.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

#include "bus.h"

namespace gnometest {

class OtherKeyboard {
 public:
  explicit OtherKeyboard(const std::string &busAddress) : connection_(busAddress) {
    if (connection_.bus == nullptr) return;
    sd_bus_message *reply = nullptr;
    const char *path = nullptr;
    if (sd_bus_call_method(connection_.bus, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                           kRemoteDesktop, "CreateSession", nullptr, &reply, "") >= 0 &&
        sd_bus_message_read(reply, "o", &path) >= 0) {
      path_ = path;
    }
    sd_bus_message_unref(reply);
    if (!path_.empty() && sd_bus_call_method(connection_.bus, kRemoteDesktop, path_.c_str(),
                                             kSession, "Start", nullptr, nullptr, "") < 0) {
      path_.clear();
    }
  }
  ~OtherKeyboard() {
    if (!path_.empty()) {
      sd_bus_call_method(connection_.bus, kRemoteDesktop, path_.c_str(), kSession, "Stop", nullptr,
                         nullptr, "");
    }
  }
  OtherKeyboard(const OtherKeyboard &) = delete;
  OtherKeyboard &operator=(const OtherKeyboard &) = delete;

  bool started() const { return !path_.empty(); }
  // Presses or releases a key by its evdev code, once the compositor has taken it.
  bool key(uint32_t evdevCode, bool down) {
    return started() && sd_bus_call_method(connection_.bus, kRemoteDesktop, path_.c_str(), kSession,
                                           "NotifyKeyboardKeycode", nullptr, nullptr, "ub",
                                           evdevCode, down ? 1 : 0) >= 0;
  }
  bool tap(uint32_t evdevCode) { return key(evdevCode, true) && key(evdevCode, false); }

 private:
  static constexpr const char *kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
  static constexpr const char *kSession = "org.gnome.Mutter.RemoteDesktop.Session";
  Bus connection_;
  std::string path_;
};

}  // namespace gnometest
