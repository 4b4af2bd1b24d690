// A remote-desktop session of the GNOME compositor on the session bus: its input
// requests, and the screen-cast streams of the monitors that absolute motion needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/quartz/quartz.h"

struct sd_bus;
struct sd_bus_slot;

namespace platform::gnome {

// One monitor of the layout, as the stream that records it names it.
struct Monitor {
  std::string stream;     // the stream's object path
  std::string connector;  // the monitor's first connector, which the stream records
  CGRect bounds;          // in the layout's logical pixels
};

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Whether the session bus has the compositor's remote-desktop interface; no session
  // bus has none. Where a session bus was named or is there and cannot be asked,
  // `why` says so.
  static bool offered(std::string &why);
  // Connects to the session bus, records every monitor and starts the session; false
  // with the reason in `why` when any step fails.
  bool start(std::string &why);
  // Started, and neither closed by the compositor nor cut off from it. A compositor
  // that was slow to answer once is still there.
  bool live() const { return bus_ != nullptr && started_ && !closed_ && !lost_; }
  // Why it is not live, for the log.
  std::string whyGone() const;
  const std::vector<Monitor> &monitors() const { return monitors_; }
  // Whether the monitors changed since this session recorded them (DisplayConfig's
  // MonitorsChanged): its streams no longer match the layout. Reads what arrived.
  bool layoutChanged();
  // The session's streams made to match the monitors as they are now, where the
  // compositor kept the session across their change: the streams that are left keep
  // their monitors, and a monitor without one gets a new one. False with the reason in
  // `why` where the session is closed or a stream could not be recorded.
  bool followMonitors(std::string &why);
  // A new session on the same connection, recording the monitors as they are now; the
  // old one is stopped where the compositor has not closed it already. False with the
  // reason in `why` when it could not start.
  bool restart(std::string &why);

  // The input requests: sent without waiting for an answer, in order.
  void keycode(uint32_t evdevCode, bool down);
  void keysym(uint32_t keysym, bool down);
  void button(int32_t evdevButton, bool down);
  void axisSteps(uint32_t axis, int32_t steps);
  void moveTo(const Monitor &monitor, double x, double y);
  // Writes what is queued, waiting for nothing else.
  void write();
  // The same, and handles what arrived.
  void send();
  // Waits until the compositor has handled every request before this one; false when
  // the session is gone or the compositor did not answer within the limit.
  bool roundTrip();
  // Ends the session and the connection.
  void stop();

 private:
  bool begin(std::string &why);
  bool call(const char *method);
  void notify(const char *method, const char *types, ...);
  bool recordMonitors(const std::string &sessionId, std::string &why);
  bool readLayout(std::vector<std::string> &connectors, std::string &why);
  bool recordMonitor(Monitor &monitor, std::string &why);
  bool readPlace(Monitor &monitor);
  void readArrived();

  sd_bus *bus_ = nullptr;
  sd_bus_slot *closedWatch_ = nullptr;  // the session's Closed signal
  std::string path_;                    // the remote-desktop session's object
  std::string castPath_;                // the screen-cast session bound to it
  std::vector<Monitor> monitors_;
  bool started_ = false;
  bool closed_ = false;          // the compositor ended the session
  bool closeExplained_ = false;  // asked whether the monitors changed with the end
  bool lost_ = false;            // the connection broke
  bool layoutChanged_ = false;   // MonitorsChanged came since the monitors were recorded
};

}  // namespace platform::gnome
