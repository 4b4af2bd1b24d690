// The session over sd-bus: a small C API that needs no main loop, so the requests go
// out as the commands come and only a round trip waits. The compositor handles the
// requests of one connection in order, and ends the session when it closes.
#include "platform/gnome/session.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::gnome {

namespace {

constexpr const char *kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char *kRemoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char *kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char *kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char *kScreenCastPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char *kCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char *kCastStream = "org.gnome.Mutter.ScreenCast.Stream";
constexpr const char *kDisplayConfig = "org.gnome.Mutter.DisplayConfig";
constexpr const char *kDisplayConfigPath = "/org/gnome/Mutter/DisplayConfig";
constexpr const char *kProperties = "org.freedesktop.DBus.Properties";

// A key that no layout gives a symbol (KEY_UNKNOWN): its press makes the session's
// keyboard and reaches no one as a character, an input method included, as a tap of
// a modifier would (a lone Shift switches the mode of common input-method engines).
constexpr uint32_t kAnyKey = 240;

// How long the session bus may take to say whether the compositor is on it.
constexpr uint64_t kProbeLimitUs = 2'000'000;
// How long the compositor may take to answer a request, unless sd-bus's own
// SYSTEMD_BUS_TIMEOUT says otherwise; a compositor that takes longer is slow, not gone.
constexpr uint64_t kAnswerLimitUs = 10'000'000;

// Frees what sd-bus handed out at the end of a scope.
struct Reply {
  sd_bus_message *message = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~Reply() { clear(); }
  // Empty again for another call: sd-bus refuses an error that is already set.
  void clear() {
    message = sd_bus_message_unref(message);
    sd_bus_error_free(&error);
  }
  std::string why(std::string_view what) const {
    return std::string(what) + (error.message != nullptr ? ": " + std::string(error.message) : "");
  }
};

// The first connector of every logical monitor (mirrored monitors share one logical
// monitor) from DisplayConfig's GetCurrentState.
bool readConnectors(sd_bus_message *m, std::vector<std::string> &connectors) {
  uint32_t serial = 0;
  if (sd_bus_message_read(m, "u", &serial) < 0) return false;
  if (sd_bus_message_skip(m, "a((ssss)a(siiddada{sv})a{sv})") < 0) return false;
  if (sd_bus_message_enter_container(m, 'a', "(iiduba(ssss)a{sv})") < 0) return false;
  while (sd_bus_message_enter_container(m, 'r', "iiduba(ssss)a{sv}") > 0) {
    int32_t x = 0, y = 0;
    double scale = 0;
    uint32_t transform = 0;
    int primary = 0;
    if (sd_bus_message_read(m, "iidub", &x, &y, &scale, &transform, &primary) < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "(ssss)") < 0) return false;
    bool first = true;
    const char *connector = nullptr, *vendor = nullptr, *product = nullptr, *number = nullptr;
    while (sd_bus_message_read(m, "(ssss)", &connector, &vendor, &product, &number) > 0) {
      if (first) connectors.emplace_back(connector);
      first = false;
    }
    if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_skip(m, "a{sv}") < 0 ||
        sd_bus_message_exit_container(m) < 0) {
      return false;
    }
  }
  return sd_bus_message_exit_container(m) >= 0;
}

// A stream's place in the layout from its Parameters: "position" and "size".
bool readBounds(sd_bus_message *m, CGRect &bounds) {
  if (sd_bus_message_enter_container(m, 'v', "a{sv}") < 0) return false;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
  bool position = false, size = false;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char *key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return false;
    std::string_view name(key);
    int32_t a = 0, b = 0;
    if ((name == "position" || name == "size") && sd_bus_message_read(m, "v", "(ii)", &a, &b) > 0) {
      if (name == "position") {
        bounds.origin = CGPoint{static_cast<CGFloat>(a), static_cast<CGFloat>(b)};
        position = true;
      } else {
        bounds.size = CGSize{static_cast<CGFloat>(a), static_cast<CGFloat>(b)};
        size = true;
      }
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return false;
    }
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return position && size && bounds.size.width > 0 && bounds.size.height > 0;
}

// The compositor ended the session (its Closed signal), or the monitors changed
// (DisplayConfig's MonitorsChanged): either sets the flag it was given.
int setFlag(sd_bus_message *, void *flag, sd_bus_error *) {
  *static_cast<bool *>(flag) = true;
  return 0;
}

}  // namespace

Session::~Session() { stop(); }

bool Session::offered(std::string &why) {
  sd_bus *bus = nullptr;
  const char *named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string which = named != nullptr && *named != '\0' ? "the session bus " + std::string(named)
                                                         : "the session bus of the runtime folder";
  if (int r = sd_bus_open_user(&bus); r < 0) {
    // No bus at all is a desktop without one; a bus named or there that fails is news.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    bool there = runtime != nullptr && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
    if ((named != nullptr && *named != '\0') || there) {
      why = which + " cannot be reached: " + std::strerror(-r);
    }
    return false;
  }
  // Asked at every start-up: a bus that does not answer soon offers nothing.
  sd_bus_set_method_call_timeout(bus, kProbeLimitUs);
  Reply reply;
  int has = 0;
  int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", &reply.error, &reply.message,
                             "s", kRemoteDesktop);
  bool offered = r >= 0 && sd_bus_message_read(reply.message, "b", &has) > 0 && has != 0;
  if (r < 0) why = reply.why(which + " did not answer (" + std::strerror(-r) + ")");
  sd_bus_flush_close_unref(bus);
  return offered;
}

std::string Session::whyGone() const {
  if (bus_ == nullptr) return "no session bus";
  if (lost_) return "the connection to the session bus broke (the compositor went away?)";
  if (closed_) return "the compositor closed it";
  if (!started_) return "it did not start";
  return "it is live";
}

bool Session::start(std::string &why) {
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    why = "no session bus";
    return false;
  }
  if (std::getenv("SYSTEMD_BUS_TIMEOUT") == nullptr) {
    sd_bus_set_method_call_timeout(bus_, kAnswerLimitUs);
  }
  // Watched before the monitors are read, so that no change after the reading is missed.
  if (sd_bus_match_signal(bus_, nullptr, kDisplayConfig, kDisplayConfigPath, kDisplayConfig,
                          "MonitorsChanged", &setFlag, &layoutChanged_) < 0) {
    why = "the monitors' changes could not be watched";
    return false;
  }
  return begin(why);
}

// The remote-desktop session, its monitor streams and its start.
bool Session::begin(std::string &why) {
  Reply created;
  const char *path = nullptr;
  if (sd_bus_call_method(bus_, kRemoteDesktop, kRemoteDesktopPath, kRemoteDesktop, "CreateSession",
                         &created.error, &created.message, "") < 0 ||
      sd_bus_message_read(created.message, "o", &path) < 0) {
    why = created.why("the compositor made no remote-desktop session");
    return false;
  }
  path_ = path;
  if (sd_bus_match_signal(bus_, &closedWatch_, kRemoteDesktop, path_.c_str(), kRemoteSession,
                          "Closed", &setFlag, &closed_) < 0) {
    why = "the session's end could not be watched";
    return false;
  }
  char *sessionId = nullptr;
  Reply idError;
  if (sd_bus_get_property_string(bus_, kRemoteDesktop, path_.c_str(), kRemoteSession, "SessionId",
                                 &idError.error, &sessionId) < 0) {
    why = idError.why("the remote-desktop session has no id");
    return false;
  }
  std::string id = sessionId;
  free(sessionId);  // NOLINT(cppcoreguidelines-no-malloc): sd-bus allocated it
  if (!recordMonitors(id, why)) return false;
  if (!call("Start")) {
    why = "the remote-desktop session did not start";
    return false;
  }
  started_ = true;
  // The compositor makes the session's devices at their first event (a release of a
  // key that is up is refused before): a tap of a key without a symbol and a motion by
  // nothing make them now, so that the seat has a keyboard, and a window
  // the focus, before the first command.
  keycode(kAnyKey, true);
  keycode(kAnyKey, false);
  notify("NotifyPointerMotionRelative", "dd", 0.0, 0.0);
  if (!roundTrip()) {
    why = "the compositor did not answer once the session started";
    return false;
  }
  return true;
}

// A screen-cast session of the same id, one monitor stream per logical monitor: the
// streams are what absolute motion is relative to.
bool Session::recordMonitors(const std::string &sessionId, std::string &why) {
  std::vector<std::string> connectors;
  if (!readLayout(connectors, why)) return false;
  Reply cast;
  const char *castPath = nullptr;
  if (sd_bus_call_method(bus_, kScreenCast, kScreenCastPath, kScreenCast, "CreateSession",
                         &cast.error, &cast.message, "a{sv}", 1, "remote-desktop-session-id", "s",
                         sessionId.c_str()) < 0 ||
      sd_bus_message_read(cast.message, "o", &castPath) < 0) {
    why = cast.why("the compositor made no screen-cast session");
    return false;
  }
  castPath_ = castPath;
  for (const std::string &connector : connectors) {
    Monitor monitor{"", connector, {}};
    if (!recordMonitor(monitor, why)) return false;
    monitors_.push_back(std::move(monitor));
  }
  if (monitors_.empty()) {
    why = "the compositor has no monitor";
    return false;
  }
  return true;
}

// The first connector of every logical monitor, as DisplayConfig has them now.
bool Session::readLayout(std::vector<std::string> &connectors, std::string &why) {
  Reply state;
  if (sd_bus_call_method(bus_, kDisplayConfig, kDisplayConfigPath, kDisplayConfig,
                         "GetCurrentState", &state.error, &state.message, "") < 0 ||
      !readConnectors(state.message, connectors)) {
    why = state.why("the monitors could not be read");
    return false;
  }
  return true;
}

// A stream of the screen-cast session for the monitor's connector, and its place.
bool Session::recordMonitor(Monitor &monitor, std::string &why) {
  Reply recorded;
  const char *stream = nullptr;
  if (sd_bus_call_method(bus_, kScreenCast, castPath_.c_str(), kCastSession, "RecordMonitor",
                         &recorded.error, &recorded.message, "sa{sv}", monitor.connector.c_str(),
                         0) < 0 ||
      sd_bus_message_read(recorded.message, "o", &stream) < 0) {
    why = recorded.why("monitor " + monitor.connector + " could not be recorded");
    return false;
  }
  monitor.stream = stream;
  if (!readPlace(monitor)) {
    why = "monitor " + monitor.connector + " has no place in the layout";
    return false;
  }
  return true;
}

// The monitor's place, from its stream's Parameters; false where the stream is gone.
bool Session::readPlace(Monitor &monitor) {
  Reply parameters;
  return sd_bus_call_method(bus_, kScreenCast, monitor.stream.c_str(), kProperties, "Get",
                            &parameters.error, &parameters.message, "ss", kCastStream,
                            "Parameters") >= 0 &&
         readBounds(parameters.message, monitor.bounds);
}

bool Session::followMonitors(std::string &why) {
  if (!live()) {
    why = "the session is closed";
    return false;
  }
  // A change from here on is one that the streams read now may have missed.
  layoutChanged_ = false;
  std::vector<std::string> connectors;
  if (!readLayout(connectors, why)) return false;
  std::vector<Monitor> now;
  for (const std::string &connector : connectors) {
    auto kept = std::find_if(monitors_.begin(), monitors_.end(),
                             [&](const Monitor &m) { return m.connector == connector; });
    Monitor monitor{"", connector, {}};
    if (kept != monitors_.end()) {
      monitor = *kept;
      if (readPlace(monitor)) {
        now.push_back(std::move(monitor));
        continue;
      }
    }
    if (!recordMonitor(monitor, why)) return false;
    now.push_back(std::move(monitor));
  }
  if (now.empty()) {
    why = "the compositor has no monitor";
    return false;
  }
  monitors_ = std::move(now);
  return true;
}

bool Session::call(const char *method) {
  Reply reply;
  int r = 0;
  do {
    reply.clear();
    r = sd_bus_call_method(bus_, kRemoteDesktop, path_.c_str(), kRemoteSession, method,
                           &reply.error, &reply.message, "");
  } while (r == -EINTR);
  return r >= 0;
}

void Session::notify(const char *method, const char *types, ...) {
  if (!live()) return;
  sd_bus_message *m = nullptr;
  if (sd_bus_message_new_method_call(bus_, &m, kRemoteDesktop, path_.c_str(), kRemoteSession,
                                     method) < 0) {
    return;
  }
  va_list args;
  va_start(args, types);
  int r = sd_bus_message_appendv(m, types, args);
  va_end(args);
  // No answer is read: a refused request changes nothing that a later one relies on.
  if (r >= 0) sd_bus_message_set_expect_reply(m, 0);
  if (r >= 0 && sd_bus_send(bus_, m, nullptr) < 0) lost_ = true;
  sd_bus_message_unref(m);
}

void Session::keycode(uint32_t evdevCode, bool down) {
  notify("NotifyKeyboardKeycode", "ub", evdevCode, static_cast<int>(down));
}

void Session::keysym(uint32_t keysym, bool down) {
  notify("NotifyKeyboardKeysym", "ub", keysym, static_cast<int>(down));
}

void Session::button(int32_t evdevButton, bool down) {
  notify("NotifyPointerButton", "ib", evdevButton, static_cast<int>(down));
}

void Session::axisSteps(uint32_t axis, int32_t steps) {
  notify("NotifyPointerAxisDiscrete", "ui", axis, steps);
}

void Session::moveTo(const Monitor &monitor, double x, double y) {
  notify("NotifyPointerMotionAbsolute", "sdd", monitor.stream.c_str(), x, y);
}

void Session::write() {
  if (bus_ == nullptr || lost_) return;
  int r = 0;
  do {
    r = sd_bus_flush(bus_);
  } while (r == -EINTR);
  if (r < 0) lost_ = true;
}

void Session::send() {
  write();
  readArrived();
}

// Signals (the session's Closed and MonitorsChanged among them) are read as they come,
// so none waits.
void Session::readArrived() {
  if (bus_ == nullptr || lost_) return;
  int r = 0;
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {
  }
  if (r < 0 && r != -EINTR) lost_ = true;
}

// A property of the session is read by the compositor's main loop, after every
// request sent before it; a ping would be answered beside them. No answer within the
// limit leaves the session as it was: the requests are queued for the compositor,
// which handles them once it runs again, and the releases at the end still go out.
// An error for an answer says the session is gone; a connection that broke, that
// the compositor is out of reach.
bool Session::roundTrip() {
  send();
  if (!live()) return false;
  Reply reply;
  int r = 0;
  do {
    reply.clear();
    r = sd_bus_call_method(bus_, kRemoteDesktop, path_.c_str(), kProperties, "Get", &reply.error,
                           &reply.message, "ss", kRemoteSession, "SessionId");
  } while (r == -EINTR);
  bool answered = r >= 0;
  if (r == -ETIMEDOUT) {
    // Slow, not gone.
  } else if (r < 0 && sd_bus_error_is_set(&reply.error) != 0) {
    closed_ = true;
  } else if (r < 0) {
    lost_ = true;
  }
  send();
  return answered && live();
}

// The compositor ends a session's monitor streams when the monitors change, and the
// session with them, and says MonitorsChanged only after the session's Closed: a
// session that closed asks DisplayConfig once, whose answer comes after that signal.
bool Session::layoutChanged() {
  if (bus_ == nullptr || lost_) return false;
  readArrived();
  if (closed_ && !layoutChanged_ && !closeExplained_) {
    closeExplained_ = true;
    Reply state;
    int r = 0;
    do {
      state.clear();
      r = sd_bus_call_method(bus_, kDisplayConfig, kDisplayConfigPath, kDisplayConfig,
                             "GetCurrentState", &state.error, &state.message, "");
    } while (r == -EINTR);
    readArrived();
  }
  return layoutChanged_;
}

bool Session::restart(std::string &why) {
  if (bus_ == nullptr || lost_) {
    why = "the connection to the session bus broke";
    return false;
  }
  // The old session's end is no news now.
  closedWatch_ = sd_bus_slot_unref(closedWatch_);
  if (live()) notify("Stop", "");
  path_.clear();
  castPath_.clear();
  monitors_.clear();
  started_ = false;
  closed_ = false;
  closeExplained_ = false;
  // A change from here on is one that the new streams may have missed.
  layoutChanged_ = false;
  return begin(why);
}

void Session::stop() {
  if (bus_ == nullptr) return;
  // The screen-cast session ends with the remote-desktop one. Stop goes out before the
  // connection closes, and is not waited for: the compositor ends the session when
  // the connection closes all the same.
  if (live()) notify("Stop", "");
  started_ = false;
  closedWatch_ = sd_bus_slot_unref(closedWatch_);
  sd_bus_flush_close_unref(bus_);
  bus_ = nullptr;
}

}  // namespace platform::gnome
