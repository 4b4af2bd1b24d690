// The session's input method (IBus), watched from beside it: gnome-shell hands every key
// of a focused text field to IBus and passes it on to the client only once IBus has
// answered, while the modifiers, clicks and scrolls reach the client at once. A key is
// in the client's order only after IBus has taken every key sent before it.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace platform::gnome {

// The address of the session's IBus: IBUS_ADDRESS, else the one that ibus-daemon leaves
// for the session's display; empty where there is none.
std::string ibusAddress();

class IbusWatch {
 public:
  IbusWatch() = default;
  ~IbusWatch();
  IbusWatch(const IbusWatch &) = delete;
  IbusWatch &operator=(const IbusWatch &) = delete;

  // Connects to the session's IBus (IBUS_ADDRESS, else the address that ibus-daemon
  // leaves for the session's display) and watches the keys that it is asked about;
  // false, with the reason in `why`, where there is none to watch.
  bool open(std::string &why);
  bool watching() const { return bus_ != nullptr; }
  // Whether a text field has IBus's focus: its keys go through IBus.
  bool focused();
  // The seat's Shift and Caps Lock after the last key that IBus was asked about, from
  // any keyboard or process: IBus is told the modifiers with every key. Unknown until a
  // key came through it; stale for what changed while no text field had the focus.
  bool seatKnown() const { return seatKnown_; }
  bool seatShift() const { return seatShift_; }
  bool seatLocked() const { return seatLocked_; }
  // Waits until IBus has been asked about `keys` key events since the last wait and has
  // answered every question, or until `limit` passes (keys that IBus is not asked about,
  // as when the focus moved meanwhile). False when the limit passed.
  bool caughtUp(uint64_t keys, std::chrono::steady_clock::duration limit);

 private:
  static int seen(sd_bus_message *m, void *self, sd_bus_error *);
  void take(sd_bus_message *m);
  void seeKey(uint32_t keyval, uint32_t state);
  void readArrived();

  sd_bus *bus_ = nullptr;
  uint64_t asked_ = 0;  // key events IBus was asked about since the last wait
  int misses_ = 0;      // waits in a row in which IBus was asked about none
  // The questions not answered yet: who asked, and the question's serial.
  std::set<std::pair<std::string, uint64_t>> open_;
  bool focused_ = false;
  bool seatKnown_ = false, seatShift_ = false, seatLocked_ = false;
  bool lockedBeforePress_ = false;  // Caps Lock as its last press found it
};

}  // namespace platform::gnome
