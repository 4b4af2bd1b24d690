// GetCurrentState read for what ApplyMonitorsConfig takes back: every logical monitor
// with its connectors and their current modes, and the serial of the state.
#include "display_config.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "bus.h"

namespace gnometest {

namespace {

constexpr const char *kDisplayConfig = "org.gnome.Mutter.DisplayConfig";
constexpr const char *kDisplayConfigPath = "/org/gnome/Mutter/DisplayConfig";
// A configuration that holds until the compositor ends, asked for without a dialog.
constexpr uint32_t kTemporary = 1;

struct Logical {
  int32_t x = 0, y = 0;
  double scale = 1;
  uint32_t transform = 0;
  int primary = 0;
  std::vector<std::string> connectors;
};

struct State {
  uint32_t serial = 0;
  std::map<std::string, std::string> currentMode;  // by connector
  std::vector<Logical> logical;
};

struct Message {
  sd_bus_message *m = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  Message() = default;
  ~Message() {
    sd_bus_message_unref(m);
    sd_bus_error_free(&error);
  }
  Message(const Message &) = delete;
  Message &operator=(const Message &) = delete;
  std::string why(const std::string &what) const {
    return what + (error.message != nullptr ? ": " + std::string(error.message) : "");
  }
};

// Whether a mode's properties say it is the current one.
bool readIsCurrent(sd_bus_message *m, bool &current) {
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char *key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return false;
    int value = 0;
    if (std::string_view(key) == "is-current") {
      if (sd_bus_message_read(m, "v", "b", &value) < 0) return false;
      current = value != 0;
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return false;
    }
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return sd_bus_message_exit_container(m) >= 0;
}

bool readMonitors(sd_bus_message *m, State &state) {
  if (sd_bus_message_enter_container(m, 'a', "((ssss)a(siiddada{sv})a{sv})") < 0) return false;
  while (sd_bus_message_enter_container(m, 'r', "(ssss)a(siiddada{sv})a{sv}") > 0) {
    const char *connector = nullptr, *vendor = nullptr, *product = nullptr, *serial = nullptr;
    if (sd_bus_message_read(m, "(ssss)", &connector, &vendor, &product, &serial) < 0) return false;
    std::string name = connector;
    if (sd_bus_message_enter_container(m, 'a', "(siiddada{sv})") < 0) return false;
    while (sd_bus_message_enter_container(m, 'r', "siiddada{sv}") > 0) {
      const char *id = nullptr;
      int32_t width = 0, height = 0;
      double refresh = 0, preferredScale = 0;
      bool current = false;
      if (sd_bus_message_read(m, "siidd", &id, &width, &height, &refresh, &preferredScale) < 0 ||
          sd_bus_message_skip(m, "ad") < 0 || !readIsCurrent(m, current)) {
        return false;
      }
      if (current) state.currentMode[name] = id;
      if (sd_bus_message_exit_container(m) < 0) return false;
    }
    if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_skip(m, "a{sv}") < 0 ||
        sd_bus_message_exit_container(m) < 0) {
      return false;
    }
  }
  return sd_bus_message_exit_container(m) >= 0;
}

bool readLogical(sd_bus_message *m, State &state) {
  if (sd_bus_message_enter_container(m, 'a', "(iiduba(ssss)a{sv})") < 0) return false;
  while (sd_bus_message_enter_container(m, 'r', "iiduba(ssss)a{sv}") > 0) {
    Logical logical;
    if (sd_bus_message_read(m, "iidub", &logical.x, &logical.y, &logical.scale, &logical.transform,
                            &logical.primary) < 0 ||
        sd_bus_message_enter_container(m, 'a', "(ssss)") < 0) {
      return false;
    }
    const char *connector = nullptr, *vendor = nullptr, *product = nullptr, *serial = nullptr;
    while (sd_bus_message_read(m, "(ssss)", &connector, &vendor, &product, &serial) > 0) {
      logical.connectors.emplace_back(connector);
    }
    if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_skip(m, "a{sv}") < 0 ||
        sd_bus_message_exit_container(m) < 0) {
      return false;
    }
    state.logical.push_back(std::move(logical));
  }
  return sd_bus_message_exit_container(m) >= 0;
}

bool applyConfig(sd_bus *bus, const State &state, std::string &why) {
  Message call;
  Message reply;
  bool built = sd_bus_message_new_method_call(bus, &call.m, kDisplayConfig, kDisplayConfigPath,
                                              kDisplayConfig, "ApplyMonitorsConfig") >= 0 &&
               sd_bus_message_append(call.m, "uu", state.serial, kTemporary) >= 0 &&
               sd_bus_message_open_container(call.m, 'a', "(iiduba(ssa{sv}))") >= 0;
  for (const Logical &logical : state.logical) {
    built = built && sd_bus_message_open_container(call.m, 'r', "iiduba(ssa{sv})") >= 0 &&
            sd_bus_message_append(call.m, "iidub", logical.x, logical.y, logical.scale,
                                  logical.transform, logical.primary) >= 0 &&
            sd_bus_message_open_container(call.m, 'a', "(ssa{sv})") >= 0;
    for (const std::string &connector : logical.connectors) {
      auto mode = state.currentMode.find(connector);
      if (mode == state.currentMode.end()) {
        why = connector + " has no current mode";
        return false;
      }
      built = built && sd_bus_message_append(call.m, "(ssa{sv})", connector.c_str(),
                                             mode->second.c_str(), 0) >= 0;
    }
    built = built && sd_bus_message_close_container(call.m) >= 0 &&
            sd_bus_message_close_container(call.m) >= 0;
  }
  built = built && sd_bus_message_close_container(call.m) >= 0 &&
          sd_bus_message_append(call.m, "a{sv}", 0) >= 0;
  if (!built) {
    why = "the configuration could not be written";
    return false;
  }
  if (sd_bus_call(bus, call.m, 0, &reply.error, &reply.m) < 0) {
    why = reply.why("ApplyMonitorsConfig refused");
    return false;
  }
  return true;
}

}  // namespace

bool moveMonitor(const std::string &busAddress, size_t index, int x, int y, std::string &why) {
  Bus bus(busAddress);
  if (bus.bus == nullptr) {
    why = "no connection to " + busAddress;
    return false;
  }
  Message reply;
  State state;
  if (sd_bus_call_method(bus.bus, kDisplayConfig, kDisplayConfigPath, kDisplayConfig,
                         "GetCurrentState", &reply.error, &reply.m, "") < 0 ||
      sd_bus_message_read(reply.m, "u", &state.serial) < 0 || !readMonitors(reply.m, state) ||
      !readLogical(reply.m, state)) {
    why = reply.why("GetCurrentState could not be read");
    return false;
  }
  if (index >= state.logical.size()) {
    why = "there are " + std::to_string(state.logical.size()) + " logical monitors";
    return false;
  }
  state.logical[index].x = x;
  state.logical[index].y = y;
  return applyConfig(bus.bus, state, why);
}

pid_t compositorPid(const std::string &busAddress) {
  Bus bus(busAddress);
  if (bus.bus == nullptr) return -1;
  Message reply;
  uint32_t pid = 0;
  if (sd_bus_call_method(bus.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID", &reply.error,
                         &reply.m, "s", kDisplayConfig) < 0 ||
      sd_bus_message_read(reply.m, "u", &pid) < 0) {
    return -1;
  }
  return static_cast<pid_t>(pid);
}

}  // namespace gnometest
