// Text that no key of the layout types, committed through the session's input method
// (IBus): an engine of our own, made IBus's engine for the one commit, gives the text to
// the input context that has the focus, as any input method commits what it composed.
// The engine that was active before is active again before a commit returns, and ours
// is gone from IBus then.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <string>

namespace platform::gnome {

class IbusCommit {
 public:
  IbusCommit() = default;
  ~IbusCommit();
  IbusCommit(const IbusCommit &) = delete;
  IbusCommit &operator=(const IbusCommit &) = delete;

  // Commits UTF-8 text to the focused input context. False, with the reason in `why`,
  // where IBus cannot be reached or did not take our engine or the text; the engine
  // that was active is asked back all the same.
  bool commit(const std::string &text, std::string &why);
  // Takes our engine out of IBus, leaving the engine active as it is.
  void finish();

 private:
  static int called(sd_bus_message *m, void *self, sd_bus_error *);
  int answer(sd_bus_message *m);
  bool open(std::string &why);
  bool open(bool withEngine);
  bool registerEngine();
  void close();
  // The engine of the focused input context; false where it has none.
  bool activeEngine(std::string &name);
  bool setEngine(const std::string &name, std::string &why);
  bool pumpUntil(const bool &done, std::chrono::steady_clock::duration limit);
  bool sendCommit(const std::string &text);

  sd_bus *bus_ = nullptr;
  std::string engine_;  // our engine's name, one of this process
  bool made_ = false;   // IBus made our engine
  bool focused_ = false;
  bool letsGo_ = true;  // IBus lets the active engine go as ours goes
};

}  // namespace platform::gnome
