// The layout in use, from KWin's keyboard service on the session bus.
#include "platform/kde/layout_index.h"

#include <systemd/sd-bus.h>

namespace platform::kde {

namespace {
// A KWin that does not answer by then is asked no more: text goes on in the first layout.
constexpr uint64_t kAnswerLimitUs = 1000 * 1000;
}  // namespace

LayoutIndex::LayoutIndex() {
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    return;
  }
  sd_bus_set_method_call_timeout(bus_, kAnswerLimitUs);
}

LayoutIndex::~LayoutIndex() { sd_bus_flush_close_unref(bus_); }

uint32_t LayoutIndex::current() {
  if (bus_ == nullptr) return 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message *reply = nullptr;
  uint32_t index = 0;
  bool answered =
      sd_bus_call_method(bus_, "org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts",
                         "getLayout", &error, &reply, "") >= 0 &&
      sd_bus_message_read(reply, "u", &index) > 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  if (!answered) {
    bus_ = sd_bus_flush_close_unref(bus_);
    return 0;
  }
  return index;
}

}  // namespace platform::kde
