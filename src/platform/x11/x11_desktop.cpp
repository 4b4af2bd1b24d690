// The X11 desktop: every posted event replayed into the X server through XTest and
// flushed at once, so each command has reached the server before the next is read.
// Only what needs an answer waits for one: a round trip per event would bound the
// rate by the server's latency.
#include "platform/x11/x11_desktop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "diagnostics/notes.h"
#include "platform/desktop/key_positions.h"
#include "platform/rounding.h"
#include "platform/stopping.h"
#include "platform/x11/lent_record.h"
#include "platform/x11/refusals.h"
#include "platform/x11/send.h"
#include "platform/x11/text.h"
#include "platform/x11/wheel.h"
#include "platform/x11/xtest_repair.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace platform::x11 {

namespace {

// X's pointer buttons for the platform's three, and for the wheel's clicks.
constexpr unsigned int kXButtonLeft = 1;
constexpr unsigned int kXButtonMiddle = 2;
constexpr unsigned int kXButtonRight = 3;
constexpr unsigned int kXWheelUp = 4;
constexpr unsigned int kXWheelDown = 5;
constexpr unsigned int kXWheelLeft = 6;
constexpr unsigned int kXWheelRight = 7;

// One scroll event turns into this many clicks at most: a huge amount scrolls far
// without flooding the server with millions of button events.
constexpr int64_t kMaxClicksPerScroll = 1000;

// macOS virtual key codes of real keys are below this; the key table is indexed by them.
constexpr CGKeyCode kMacKeyCodeCount = 128;

}  // namespace

struct X11Desktop::Server {
  Display *display = nullptr;
  Window root = 0;
  bool hasXTest = false;
  bool hasMonitors = false;
  bool lost = false;  // the connection broke: Xlib must not be called on it again
  std::array<KeyCode, kMacKeyCodeCount> keys{};  // 0: no X key
  diagnostics::Notes *notes = nullptr;
  TextKeyboard text;
  std::vector<uint8_t> held;  // keycodes that "kd" holds down
  int64_t carriedVertical = 0;
  int64_t carriedHorizontal = 0;
  // Where cursorLocation() last found the pointer, until the next post returns: the
  // press that a command makes at the point it just read needs no second query. Never
  // kept across commands, between which the real mouse may move.
  bool pointerKnown = false;
  // The monitors as activeDisplays() last read them, and whether that reading still
  // serves: the display calls of one measurement of the desktop share one round trip,
  // and the cursor read or post that follows ends it, so it never serves another
  // command.
  std::vector<CGRect> displays;
  bool displaysKnown = false;
  int knownX = 0;
  int knownY = 0;

  bool live() const { return display != nullptr && !lost; }
  bool usable() const { return live() && hasXTest; }
};

namespace {

using Server = X11Desktop::Server;

// Instead of Xlib's exit: the program serves on with its events going nowhere.
void connectionLost(Display *, void *server) { static_cast<Server *>(server)->lost = true; }

KeyCode keycodeNamed(XkbDescPtr xkb, const char *name) {
  auto same = [](const char *fixed, const char *wanted) {
    return std::strncmp(fixed, wanted, XkbKeyNameLength) == 0;
  };
  for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
    if (same(xkb->names->keys[code].name, name)) return static_cast<KeyCode>(code);
  }
  // Keymaps name some keys by another name and list ours as an alias of it.
  for (int i = 0; i < xkb->names->num_key_aliases; ++i) {
    const XkbKeyAliasRec &alias = xkb->names->key_aliases[i];
    if (!same(alias.alias, name)) continue;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
      if (same(xkb->names->keys[code].name, alias.real)) return static_cast<KeyCode>(code);
    }
  }
  return 0;
}

void resolveKeys(Server &server) {
  int opcode = 0, event = 0, error = 0;
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(server.display, &opcode, &event, &error, &major, &minor)) return;
  XkbDescPtr xkb = XkbGetMap(server.display, 0, XkbUseCoreKbd);
  if (xkb == nullptr) return;
  if (XkbGetNames(server.display, XkbKeyNamesMask | XkbKeyAliasesMask, xkb) == Success &&
      xkb->names != nullptr && xkb->names->keys != nullptr) {
    for (const KeyPosition &key : keyPositions()) {
      server.keys[key.code] = keycodeNamed(xkb, key.xkbName);
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
}

// X coordinates are 16-bit; the server keeps the pointer on its screens.
int toX(CGFloat coordinate) {
  if (!std::isfinite(coordinate)) return 0;
  return static_cast<int>(std::clamp(roundHalfAwayFromZero(coordinate), -32768.0, 32767.0));
}

void movePointer(Server &server, CGPoint location) {
  XTestFakeMotionEvent(server.display, -1, toX(location.x), toX(location.y), CurrentTime);
}

unsigned int xButton(PointerButton button) {
  switch (button) {
    case PointerButton::right:
      return kXButtonRight;
    case PointerButton::middle:
      return kXButtonMiddle;
    case PointerButton::left:
      break;
  }
  return kXButtonLeft;
}

// The pointer's position on the server: a round trip.
void queryPointer(Server &server, int &x, int &y) {
  Window rootReturn = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned int mask = 0;
  XQueryPointer(server.display, server.root, &rootReturn, &child, &x, &y, &windowX, &windowY,
                &mask);
}

void clickWheel(Server &server, int64_t clicks, unsigned int positive, unsigned int negative) {
  unsigned int button = clicks > 0 ? positive : negative;
  int64_t count = std::min(clicks < 0 ? -clicks : clicks, kMaxClicksPerScroll);
  for (int64_t i = 0; i < count; ++i) {
    XTestFakeButtonEvent(server.display, button, True, CurrentTime);
    XTestFakeButtonEvent(server.display, button, False, CurrentTime);
  }
}

}  // namespace

X11Desktop::X11Desktop(const char *displayName, Host host) : server_(std::make_unique<Server>()) {
  handleErrorsQuietly();
  Server &server = *server_;
  server.notes = host.notes;
  server.text.waits = host.waits;
  server.text.pinger.waits = host.waits;
  server.display = XOpenDisplay(displayName);
  if (server.display == nullptr) {
    const char *name = XDisplayName(displayName);
    diagnostics::noteDesktop(server.notes,
                             *name == '\0' ? "no X display, DISPLAY is not set: events go nowhere"
                                           : "X display '" + std::string(name) +
                                                 "' cannot be opened: events go nowhere");
    return;
  }
  XSetIOErrorExitHandler(server.display, connectionLost, &server);
  watchRefusals(server.display, server.notes);
  server.root = DefaultRootWindow(server.display);
  int event = 0, error = 0, major = 0, minor = 0;
  server.hasXTest = XTestQueryExtension(server.display, &event, &error, &major, &minor) != 0;
  if (!server.hasXTest) {
    diagnostics::noteDesktop(server.notes, "X display '" +
                                               std::string(DisplayString(server.display)) +
                                               "' has no XTest extension: events go nowhere");
  }
  // Another client's grab of the server must not hold back what we inject.
  if (server.hasXTest) XTestGrabControl(server.display, True);
  // What a run that was killed left: keycodes still lent, buttons and keys still down.
  if (server.hasXTest) {
    giveBackWhatTheGoneLeft(server.display);
    releaseWhatXTestHolds(server.display);
  }
  if (XRRQueryExtension(server.display, &event, &error) &&
      XRRQueryVersion(server.display, &major, &minor)) {
    server.hasMonitors = major > 1 || (major == 1 && minor >= 5);
  }
  resolveKeys(server);
  std::vector<uint8_t> reserved;
  for (KeyCode code : server.keys) {
    if (code != 0) reserved.push_back(code);
  }
  watchKeyboard(server.text, server.display, std::move(reserved));
}

X11Desktop::~X11Desktop() {
  if (server_->display != nullptr) unwatchRefusals(server_->display);
  if (server_->live()) XCloseDisplay(server_->display);
}

void X11Desktop::finish() {
  Server &server = *server_;
  if (!server.live()) return;
  // Everything posted has been taken before the process goes or the keymap changes.
  XSync(server.display, False);
  if (!server.live() || !server.text.lent) return;
  giveBack(server.text, server.display);
  if (server.live()) XSync(server.display, False);
}

bool X11Desktop::creates(Creation kind) {
  // Events are made whether or not a server takes them; only the cursor must be read.
  return kind != Creation::cursor || server_->live();
}

CGPoint X11Desktop::cursorLocation() {
  Server &server = *server_;
  server.displaysKnown = false;
  if (!server.live()) return CGPoint{0, 0};
  int x = 0, y = 0;
  queryPointer(server, x, y);
  server.pointerKnown = server.live();
  server.knownX = x;
  server.knownY = y;
  return CGPoint{static_cast<CGFloat>(x), static_cast<CGFloat>(y)};
}

bool X11Desktop::takesEvents() { return server_->usable(); }

void X11Desktop::moveTo(CGPoint location) { movePointer(*server_, location); }

// Unless cursorLocation() found the pointer there for this event, the server is asked.
void X11Desktop::button(PointerButton button, CGPoint location, bool down) {
  Server &server = *server_;
  int wantedX = toX(location.x), wantedY = toX(location.y);
  bool there = server.pointerKnown && server.knownX == wantedX && server.knownY == wantedY;
  if (!there) {
    int x = 0, y = 0;
    queryPointer(server, x, y);
    there = x == wantedX && y == wantedY;
  }
  if (!there) movePointer(server, location);
  XTestFakeButtonEvent(server.display, xButton(button), down ? True : False, CurrentTime);
}

// Held modifiers ride on later events through the server's own state.
void X11Desktop::key(CGKeyCode keyCode, bool down) {
  Server &server = *server_;
  KeyCode code = keyCode < kMacKeyCodeCount ? server.keys[keyCode] : 0;
  if (code == 0) {
    diagnostics::noteNoKey(server.notes, keyCode);
    return;
  }
  XTestFakeKeyEvent(server.display, code, down ? True : False, CurrentTime);
  auto at = std::find(server.held.begin(), server.held.end(), code);
  if (down && at == server.held.end()) server.held.push_back(code);
  if (!down && at != server.held.end()) server.held.erase(at);
}

void X11Desktop::text(std::u16string_view units) {
  Server &server = *server_;
  typeText(server.text, server.display, units, server.held);
}

void X11Desktop::wheel(int32_t vertical, int32_t horizontal) {
  Server &server = *server_;
  clickWheel(server, wheelClicks(server.carriedVertical, vertical), kXWheelUp, kXWheelDown);
  clickWheel(server, wheelClicks(server.carriedHorizontal, horizontal), kXWheelLeft, kXWheelRight);
}

void X11Desktop::flush() {
  if (server_->live()) sendBuffered(server_->display);
}

void X11Desktop::forgetReadings() {
  server_->pointerKnown = false;
  server_->displaysKnown = false;
}

const std::vector<CGRect> &X11Desktop::activeDisplays() {
  Server &server = *server_;
  std::vector<CGRect> &displays = server.displays;
  if (server.displaysKnown && server.live()) return displays;
  displays.clear();
  if (!server.live()) return displays;
  server.displaysKnown = true;
  if (server.hasMonitors) {
    int count = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(server.display, server.root, True, &count);
    for (int i = 0; monitors != nullptr && i < count; ++i) {
      displays.push_back(CGRect{
          {static_cast<CGFloat>(monitors[i].x), static_cast<CGFloat>(monitors[i].y)},
          {static_cast<CGFloat>(monitors[i].width), static_cast<CGFloat>(monitors[i].height)}});
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
  }
  if (displays.empty() && server.live()) {
    // A server without monitors is one screen.
    int screen = DefaultScreen(server.display);
    displays.push_back(CGRect{{0, 0},
                              {static_cast<CGFloat>(DisplayWidth(server.display, screen)),
                               static_cast<CGFloat>(DisplayHeight(server.display, screen))}});
  }
  return displays;
}

// There is no permission to ask for on X: a display with XTest takes our events. The
// round trip makes the answer current: a server that went away since the last event
// is noticed, and everything posted before has been taken when the answer is given.
bool X11Desktop::accessibilityTrusted(bool) {
  Server &server = *server_;
  if (server.live()) XSync(server.display, False);
  return server.usable();
}

}  // namespace platform::x11
