// A connection of the tests to the private compositor's session bus, by its address,
// closed at the end of its scope; `bus` is null when it could not be made.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace gnometest {

struct Bus {
  sd_bus *bus = nullptr;
  explicit Bus(const std::string &address) {
    if (sd_bus_new(&bus) < 0) {
      bus = nullptr;
      return;
    }
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
      bus = sd_bus_flush_close_unref(bus);
    }
  }
  ~Bus() { sd_bus_flush_close_unref(bus); }
  Bus(const Bus &) = delete;
  Bus &operator=(const Bus &) = delete;
};

}  // namespace gnometest
