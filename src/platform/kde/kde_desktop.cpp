// The KDE desktop: every posted event becomes a request of KWin's fake input, written
// at once, so each command has reached KWin before the next is read. Only "chk", long
// text and the end wait for KWin to answer.
#include "platform/kde/kde_desktop.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/notes.h"
#include "fake-input-client-protocol.h"
#include "keystate-client-protocol.h"
#include "platform/desktop/evdev_button.h"
#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/key_positions.h"
#include "platform/desktop/seat_keymap.h"
#include "platform/desktop/typed_text.h"
#include "platform/desktop/wheel.h"
#include "platform/kde/crossing.h"
#include "platform/kde/layout_index.h"
#include "platform/kde/layout_keys.h"
#include "platform/kde/outputs.h"
#include "platform/stopping.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::kde {

namespace {

// How long a write may wait for a KWin that reads nothing before it counts as gone.
constexpr int kWriteLimitMs = 10000;
// One wheel click per this many pixels, as on the other desktops; KWin's axis value
// of one click is 10, what a mouse wheel gives its clients.
constexpr int64_t kPixelsPerWheelClick = 15;
constexpr double kAxisPerClick = 10;
// wl_fixed_t holds 24 bits of integer.
constexpr double kLargestAxisValue = (1 << 23) - 1;
// Text goes in pieces of this many characters, each once KWin has handled the one
// before and no sooner than this after it. KWin hands every key on to the client at
// once: a client slower than the keys fills KWin's socket to it, and libwayland drops
// a client whose socket is full (docs/kde.md: what was measured).
constexpr size_t kPieceCharacters = 20;
constexpr auto kPiecePeriod = std::chrono::milliseconds(80);
// A GTK3 client takes longer over each key the longer its paragraph: at 250
// characters a second one was dropped 3,100 characters into a paragraph on 1920 x
// 1080. So the period grows by itself every this many characters since the last line
// break that this process typed.
constexpr size_t kParagraphStep = 3000;

// What the fake input's button and key requests take for a state.
constexpr uint32_t kReleased = 0;
constexpr uint32_t kPressed = 1;
// Its axes: Wayland's, positive down and right.
constexpr uint32_t kVerticalAxis = 0;
constexpr uint32_t kHorizontalAxis = 1;

// Every modifier key: text lets go of them all, whichever device holds them, since
// KWin's layout reads one modifier state for every keyboard.
constexpr uint16_t kModifierKeys[] = {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL, KEY_RIGHTCTRL,
                                      KEY_LEFTALT,   KEY_RIGHTALT,   KEY_LEFTMETA, KEY_RIGHTMETA};

bool isModifier(uint16_t code) {
  return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), code) !=
         std::end(kModifierKeys);
}

// The program as KWin names it: the path of its binary, symlinks resolved.
std::string ownPath() {
  char path[4096];
  ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
  if (got <= 0) return "inputsynth";
  return std::string(path, static_cast<size_t>(got));
}

// The path as KWin reads a desktop file's Exec= (as Qt splits a command): in double
// quotes, a quote written as three, a backslash doubled for the file's string.
std::string execLine(const std::string &path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"') {
      quoted += "\"\"\"";
    } else if (c == '\\') {
      quoted += "\\\\";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

void quietLog(const char *, va_list) {}

}  // namespace

struct KdeDesktop::Compositor {
  diagnostics::Notes *notes = nullptr;
  WaitPolicy *waits = nullptr;
  // The connection and KWin's globals.
  wl_display *display = nullptr;
  wl_registry *registry = nullptr;
  wl_seat *seat = nullptr;
  wl_keyboard *keyboard = nullptr;
  zxdg_output_manager_v1 *outputManager = nullptr;
  org_kde_kwin_fake_input *fakeInput = nullptr;
  org_kde_kwin_keystate *keystate = nullptr;
  LayoutIndex layoutIndex;
  // The keymap that `layout` was made from (and groupLoaded, the layout of it).
  uint64_t keymapLoaded = 0;
  int64_t carriedVertical = 0;
  int64_t carriedHorizontal = 0;
  // When the last piece of text went: a text that follows soon after is paced too.
  std::chrono::steady_clock::time_point lastPiece{};
  // The characters typed since the last line break, as far as this process knows.
  size_t paragraph = 0;
  // Where this process put the pointer last: KWin tells no client where it is.
  CGPoint lastLocation{0, 0};
  CGPoint lastPoint{NAN, NAN};
  Outputs outputs;
  std::vector<CGRect> displays;
  std::vector<uint16_t> keysHeld;     // evdev codes pressed and not released
  std::vector<uint16_t> buttonsHeld;  // evdev buttons pressed and not released
  SeatKeymap keymap;
  LayoutKeys layout;
  uint32_t seatCapabilities = 0;
  uint32_t groupLoaded = 0;
  char16_t pendingHigh = 0;
  bool kwin = false;  // a global that only KWin offers was there
  bool lost = false;  // the connection broke: nothing is sent on it again
  bool displaysKnown = false;
  // As KWin's key state says, whoever locked it; by our own presses where KWin does
  // not tell us (a desktop file that grants only the fake input).
  bool capsLocked = false;

  bool live() const { return display != nullptr && !lost; }
  bool usable() const { return live() && fakeInput != nullptr; }

  // Writes what libwayland holds, waiting while KWin's socket is full.
  void send() {
    if (!live()) return;
    while (wl_display_flush(display) < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        lost = true;
        return;
      }
      pollfd writable{wl_display_get_fd(display), POLLOUT, 0};
      int ready = 0;
      do {
        ready = poll(&writable, 1, kWriteLimitMs);
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0) {
        lost = true;
        return;
      }
    }
  }

  void roundTrip() {
    if (live() && wl_display_roundtrip(display) < 0) lost = true;
  }

  // Handles what KWin has sent by now (outputs, keymaps, lock states), without waiting.
  void readArrived() {
    if (!live()) return;
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) {
        lost = true;
        return;
      }
    }
    send();
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (live() && poll(&readable, 1, 0) > 0) {
      if (wl_display_read_events(display) < 0) lost = true;
    } else {
      wl_display_cancel_read(display);
    }
    if (live() && wl_display_dispatch_pending(display) < 0) lost = true;
  }

  const std::vector<CGRect> &outputsNow() {
    if (displaysKnown) return displays;
    readArrived();
    if (outputs.pending(outputManager != nullptr)) {
      outputs.describe(outputManager);
      roundTrip();
    }
    outputs.rectangles(displays);
    displaysKnown = live();
    return displays;
  }

  // The pointer to the point, on the output that has it or else the nearest one,
  // kept within that output as KWin keeps it, through KWin's edge barrier where it
  // goes onto another output.
  void movePointer(CGPoint location, bool onlyIfElsewhere) {
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return;
    const auto &rects = outputsNow();
    if (rects.empty()) return;
    CGPoint point = keptOn(rects[outputAt(rects, location)], location);
    if (onlyIfElsewhere && point.x == lastPoint.x && point.y == lastPoint.y) return;
    for (CGPoint step : crossingTo(rects, lastPoint, point)) {
      org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(step.x),
                                                      wl_fixed_from_double(step.y));
    }
    lastPoint = point;
  }

  void sendKey(uint16_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, down ? kPressed : kReleased);
  }

  void pressKey(uint16_t code, bool down) {
    sendKey(code, down);
    auto at = std::find(keysHeld.begin(), keysHeld.end(), code);
    if (!down) {
      if (at != keysHeld.end()) keysHeld.erase(at);
    } else if (at == keysHeld.end()) {
      keysHeld.push_back(code);
      if (code == KEY_CAPSLOCK && keystate == nullptr) capsLocked = !capsLocked;
    }
  }

  void pressButton(uint16_t code, bool down) {
    org_kde_kwin_fake_input_button(fakeInput, code, down ? kPressed : kReleased);
    auto at = std::find(buttonsHeld.begin(), buttonsHeld.end(), code);
    if (!down) {
      if (at != buttonsHeld.end()) buttonsHeld.erase(at);
    } else if (at == buttonsHeld.end()) {
      buttonsHeld.push_back(code);
    }
  }

  void tapCapsLock() {
    sendKey(KEY_CAPSLOCK, true);
    sendKey(KEY_CAPSLOCK, false);
  }

  // The keys of the layout in use, made anew when KWin gave a new keymap or switched
  // to another layout of it.
  void followLayout() {
    uint32_t group = layoutIndex.current();
    if (keymapLoaded == keymap.changes && keymapLoaded != 0 && groupLoaded == group) return;
    keymapLoaded = keymap.changes;
    groupLoaded = group;
    if (keymap.text.empty()) diagnostics::noteDesktop(notes, "KWin gave no keymap: XKB's defaults");
    layout.load(keymap.text, group);
  }

  // A piece of text typed: each character by its key, with Shift and the third-level
  // key held for its level.
  void typePiece(const std::vector<LevelKey> &keys) {
    uint16_t levelThreeKey = layout.levelThreeKey();
    for (const LevelKey &key : keys) {
      if (key.shift) sendKey(KEY_LEFTSHIFT, true);
      if (key.levelThree) sendKey(levelThreeKey, true);
      sendKey(key.evdev, true);
      sendKey(key.evdev, false);
      if (key.levelThree) sendKey(levelThreeKey, false);
      if (key.shift) sendKey(KEY_LEFTSHIFT, false);
    }
    send();
  }

  void releaseEverything() {
    for (uint16_t code : std::vector<uint16_t>(keysHeld)) pressKey(code, false);
    for (uint16_t code : std::vector<uint16_t>(buttonsHeld)) pressButton(code, false);
  }

  // KWin keeps pressed what a client that went held (5.27 does): what a killed run
  // left is let go of before anything else is sent. Releasing what is not pressed
  // reaches no client.
  void releaseWhatTheGoneLeft() {
    for (uint16_t code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
      org_kde_kwin_fake_input_button(fakeInput, code, kReleased);
    }
    for (const KeyPosition &key : keyPositions()) {
      if (key.evdev != KEY_CAPSLOCK && key.evdev != KEY_NUMLOCK) sendKey(key.evdev, false);
    }
  }
};

namespace {

using Compositor = KdeDesktop::Compositor;

void capabilities(void *data, wl_seat *, uint32_t capabilities) {
  static_cast<Compositor *>(data)->seatCapabilities = capabilities;
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener kSeatListener{capabilities, seatName};

void lockState(void *data, org_kde_kwin_keystate *, uint32_t key, uint32_t state) {
  if (key == ORG_KDE_KWIN_KEYSTATE_KEY_CAPSLOCK) {
    static_cast<Compositor *>(data)->capsLocked = state != ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED;
  }
}
const org_kde_kwin_keystate_listener kKeystateListener{lockState};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
            uint32_t version) {
  auto &compositor = *static_cast<Compositor *>(data);
  auto bind = [&](const wl_interface *wanted, uint32_t highest) {
    return wl_registry_bind(registry, name, wanted, std::min(version, highest));
  };
  std::string_view named(interface);
  // KWin's own outputs, which KDE's display settings read: wlroots compositors offer
  // some protocols of KDE's too (server decorations, idle), but not these.
  if (named == "kde_output_device_v2" || named == "org_kde_kwin_outputdevice") {
    compositor.kwin = true;
  }
  if (named == wl_seat_interface.name && compositor.seat == nullptr) {
    compositor.seat = static_cast<wl_seat *>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(compositor.seat, &kSeatListener, &compositor);
  } else if (named == wl_output_interface.name) {
    compositor.outputs.add(static_cast<wl_output *>(bind(&wl_output_interface, 3)), name);
    compositor.displaysKnown = false;
  } else if (named == zxdg_output_manager_v1_interface.name) {
    compositor.outputManager =
        static_cast<zxdg_output_manager_v1 *>(bind(&zxdg_output_manager_v1_interface, 3));
  } else if (named == org_kde_kwin_fake_input_interface.name && version >= 4) {
    // Keys came with version 4.
    compositor.fakeInput =
        static_cast<org_kde_kwin_fake_input *>(bind(&org_kde_kwin_fake_input_interface, 4));
  } else if (named == org_kde_kwin_keystate_interface.name) {
    compositor.keystate =
        static_cast<org_kde_kwin_keystate *>(bind(&org_kde_kwin_keystate_interface, 1));
    org_kde_kwin_keystate_add_listener(compositor.keystate, &kKeystateListener, &compositor);
  }
}

void globalRemove(void *data, wl_registry *, uint32_t name) {
  auto &compositor = *static_cast<Compositor *>(data);
  compositor.outputs.remove(name);
  compositor.displaysKnown = false;
}

const wl_registry_listener kRegistryListener{global, globalRemove};

}  // namespace

KdeDesktop::KdeDesktop(const char *displayName, Host host)
    : compositor_(std::make_unique<Compositor>()) {
  Compositor &compositor = *compositor_;
  compositor.notes = host.notes;
  compositor.waits = host.waits;
  wl_log_set_handler_client(quietLog);
  compositor.display = wl_display_connect(displayName);
  if (compositor.display == nullptr) return;
  compositor.registry = wl_display_get_registry(compositor.display);
  wl_registry_add_listener(compositor.registry, &kRegistryListener, &compositor);
  compositor.roundTrip();
  if (!compositor.kwin) return;
  if (compositor.fakeInput == nullptr) {
    std::string path = ownPath();
    diagnostics::noteDesktop(
        compositor.notes,
        "KWin offers its fake input only to a program that a desktop file names: " + path +
            " is granted it by a file NAME.desktop in an applications folder of XDG_DATA_HOME or "
            "XDG_DATA_DIRS (~/.local/share/applications for a user) holding the lines "
            "'[Desktop Entry]', 'Type=Application', 'Name=inputsynth', 'Exec=" +
            execLine(path) +
            "', 'NoDisplay=true' and "
            "'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate' (the "
            "second: the keyboard's lock state, which text needs); KWin reads it within "
            "seconds, for the programs started after that. KWin 6 finds it only among the "
            "applications of an XDG menu: a Plasma session has one (XDG_MENU_PREFIX=plasma-)");
    return;
  }
  org_kde_kwin_fake_input_authenticate(compositor.fakeInput, "inputsynth",
                                       "injects the input of its controller's commands");
  if (compositor.keystate != nullptr) org_kde_kwin_keystate_fetchStates(compositor.keystate);
  compositor.outputs.describe(compositor.outputManager);
  compositor.releaseWhatTheGoneLeft();
  compositor.roundTrip();
  if (compositor.seat != nullptr) {
    compositor.keyboard = wl_seat_get_keyboard(compositor.seat);
    listenForKeymap(compositor.keyboard, compositor.keymap);
    compositor.roundTrip();
  }
  compositor.followLayout();
}

KdeDesktop::~KdeDesktop() {
  Compositor &compositor = *compositor_;
  if (compositor.display == nullptr) return;
  compositor.outputs.destroy();
  if (compositor.keyboard != nullptr) {
    if (wl_keyboard_get_version(compositor.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(compositor.keyboard);
    } else {
      wl_keyboard_destroy(compositor.keyboard);
    }
  }
  if (compositor.keystate != nullptr) org_kde_kwin_keystate_destroy(compositor.keystate);
  if (compositor.fakeInput != nullptr) org_kde_kwin_fake_input_destroy(compositor.fakeInput);
  if (compositor.outputManager != nullptr) zxdg_output_manager_v1_destroy(compositor.outputManager);
  if (compositor.seat != nullptr) wl_seat_destroy(compositor.seat);
  if (compositor.registry != nullptr) wl_registry_destroy(compositor.registry);
  if (compositor.live()) wl_display_flush(compositor.display);
  wl_display_disconnect(compositor.display);
}

bool KdeDesktop::isKwin() const { return compositor_->kwin; }

bool KdeDesktop::usable() const { return compositor_->usable(); }

void KdeDesktop::finish() {
  Compositor &compositor = *compositor_;
  if (!compositor.usable()) return;
  // KWin 5.27 keeps pressed what a client that went held.
  compositor.releaseEverything();
  compositor.send();
  compositor.roundTrip();
}

// Events are made whether or not KWin takes them; the cursor read is where this
// process put the pointer last, no failure.
bool KdeDesktop::creates(Creation) { return true; }

CGPoint KdeDesktop::cursorLocation() { return compositor_->lastLocation; }

bool KdeDesktop::takesEvents() { return compositor_->usable(); }

void KdeDesktop::moveTo(CGPoint location) {
  compositor_->lastLocation = location;
  compositor_->movePointer(location, false);
}

// A press or release happens where the event says: the pointer goes there first,
// unless this process put it there already.
void KdeDesktop::button(PointerButton button, CGPoint location, bool down) {
  Compositor &compositor = *compositor_;
  compositor.lastLocation = location;
  compositor.movePointer(location, true);
  compositor.pressButton(evdevButton(button), down);
}

void KdeDesktop::key(CGKeyCode keyCode, bool down) {
  uint16_t code = evdevKey(keyCode);
  if (code == KEY_RESERVED) {
    diagnostics::noteNoKey(compositor_->notes, keyCode);
    return;
  }
  compositor_->pressKey(code, down);
}

// KWin types a key through its layout, under the one modifier state of every
// keyboard: the modifiers held (by us or any other device) and a locked Caps Lock are
// let go of for the text, and ours taken up again after it.
void KdeDesktop::text(std::u16string_view units) {
  Compositor &compositor = *compositor_;
  // KWin has handled the keys before, and told the lock state and keymap they made
  // (it tells the lock state when asked).
  if (compositor.keystate != nullptr) org_kde_kwin_keystate_fetchStates(compositor.keystate);
  compositor.roundTrip();
  compositor.followLayout();
  std::vector<LevelKey> keys;
  for (char32_t codePoint : decodeUtf16(compositor.pendingHigh, units)) {
    if (auto levelKey = compositor.layout.find(codePoint)) {
      keys.push_back(*levelKey);
    } else if (keysymFor(codePoint) != 0) {
      char named[16];
      std::snprintf(named, sizeof named, "U+%04X", static_cast<unsigned>(codePoint));
      diagnostics::noteDesktop(
          compositor.notes, std::string("no key of KWin's layout types ") + named + ": not typed");
    }
  }
  if (keys.empty()) return;
  for (uint16_t code : kModifierKeys) compositor.sendKey(code, false);
  bool caps = compositor.capsLocked;
  if (caps) compositor.tapCapsLock();
  for (size_t at = 0; at < keys.size() && !platform::stopping; at += kPieceCharacters) {
    // The piece before must have been handled, and KWin given time to serve its
    // clients, before the next comes.
    auto due = compositor.lastPiece +
               kPiecePeriod * (1 + static_cast<int64_t>(compositor.paragraph / kParagraphStep));
    if (std::chrono::steady_clock::now() < due) {
      compositor.roundTrip();
      if (!platform::waitUnlessStopping(compositor.waits, due) || !compositor.usable()) break;
    }
    compositor.lastPiece = std::chrono::steady_clock::now();
    size_t end = std::min(keys.size(), at + kPieceCharacters);
    for (size_t k = at; k < end; ++k) {
      compositor.paragraph = keys[k].evdev == KEY_ENTER ? 0 : compositor.paragraph + 1;
    }
    compositor.typePiece(std::vector<LevelKey>(keys.begin() + static_cast<ptrdiff_t>(at),
                                               keys.begin() + static_cast<ptrdiff_t>(end)));
  }
  if (caps) compositor.tapCapsLock();
  for (uint16_t code : compositor.keysHeld) {
    if (isModifier(code)) compositor.sendKey(code, true);
  }
}

// Both wheels scroll up and left for positive amounts, KWin's axes down and right.
void KdeDesktop::wheel(int32_t verticalPixels, int32_t horizontalPixels) {
  Compositor &compositor = *compositor_;
  int64_t vertical = wheelSteps(compositor.carriedVertical, verticalPixels, kPixelsPerWheelClick);
  int64_t horizontal =
      wheelSteps(compositor.carriedHorizontal, horizontalPixels, kPixelsPerWheelClick);
  auto axis = [&](uint32_t which, int64_t clicks) {
    if (clicks == 0) return;
    double value = std::clamp(-kAxisPerClick * static_cast<double>(clicks), -kLargestAxisValue,
                              kLargestAxisValue);
    org_kde_kwin_fake_input_axis(compositor.fakeInput, which, wl_fixed_from_double(value));
  };
  axis(kVerticalAxis, vertical);
  axis(kHorizontalAxis, horizontal);
}

void KdeDesktop::flush() { compositor_->send(); }

void KdeDesktop::forgetReadings() { compositor_->displaysKnown = false; }

const std::vector<CGRect> &KdeDesktop::activeDisplays() {
  Compositor &compositor = *compositor_;
  if (!compositor.live()) {
    compositor.displays.clear();
    return compositor.displays;
  }
  return compositor.outputsNow();
}

// Granted is granted: KWin offered the fake input and it was authenticated. The round
// trip makes the answer current: a KWin that went away since the last event is
// noticed, and everything posted before has been handled when the answer is given.
bool KdeDesktop::accessibilityTrusted(bool) {
  Compositor &compositor = *compositor_;
  compositor.send();
  compositor.roundTrip();
  return compositor.usable();
}

}  // namespace platform::kde
