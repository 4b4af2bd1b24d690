// The behaviour table on a private X server, through the X11 observer.
#include <signal.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../desktop/behaviour_table.h"
#include "observer.h"
#include "xvfb.h"

// X's headers last: their macros (None) must not reach the others.
#include <X11/X.h>

namespace desktoptest {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// The keys that the rows name, by their XKB names.
const std::pair<const char *, int> kNamedKeys[] = {
    {"AC01", 0},  {"AC02", 1},  {"LFSH", 56}, {"RTSH", 60}, {"LCTL", 59},
    {"RCTL", 62}, {"LALT", 58}, {"RALT", 61}, {"LWIN", 55}, {"RWIN", 54},
};

Modifiers modifiersOf(unsigned state) {
  Modifiers m;
  m.shift = (state & ShiftMask) != 0;
  m.control = (state & ControlMask) != 0;
  m.alt = (state & Mod1Mask) != 0;
  m.super = (state & Mod4Mask) != 0;
  m.other = (state & (LockMask | Mod2Mask | Mod3Mask | Mod5Mask)) != 0;
  return m;
}

class X11 : public Desktop {
 public:
  X11() : server_(kScreenWidth, kScreenHeight) {}

  std::string start() {
    if (!server_.running()) return "X11 tests skipped: " + server_.failure();
    setenv("DISPLAY", server_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");  // inputsynth would drive a Wayland session first
    observer_ = std::make_unique<xtest::Observer>(server_.display());
    if (!observer_->connected()) {
      ADD_FAILURE() << "the observer cannot connect";
      return "no observer";
    }
    for (const auto &[name, key] : kNamedKeys) keys_[observer_->keycodeNamed(name)] = key;
    keymapBefore_ = observer_->keymap();
    return "";
  }

  Profile profile() const override {
    Profile p;
    p.displays = {{0, 0, kScreenWidth, kScreenHeight}};
    p.wholePixels = true;
    p.farEdge = 1;
    p.wheelPixels = 50;  // a wheel click
    p.wheelUnits = 1;
    p.stopSignal = SIGTERM;
    p.stopExits = false;
    p.stopStatus = SIGTERM;
    return p;
  }

  std::unique_ptr<testproc::Process> startInputsynth() override {
    return std::make_unique<testproc::Process>(std::vector<std::string>{INPUTSYNTH_PATH});
  }

  Look look() override {
    Look look;
    for (const xtest::Seen &s : observer_->take()) add(look.seen, s);
    look.text = observer_->text();
    xtest::PointerState pointer = observer_->pointer();
    look.x = pointer.x;
    look.y = pointer.y;
    if (pointer.mask & Button1Mask) look.buttonsHeld.insert(Button::left);
    if (pointer.mask & Button2Mask) look.buttonsHeld.insert(Button::middle);
    if (pointer.mask & Button3Mask) look.buttonsHeld.insert(Button::right);
    for (unsigned code : observer_->keysDown()) look.keysHeld.insert(keyOf(code));
    look.keymapChanged = observer_->keymap() != keymapBefore_;
    return look;
  }

 private:
  int keyOf(unsigned keycode) const {
    auto found = keys_.find(keycode);
    return found == keys_.end() ? -1 : found->second;
  }

  void add(std::vector<Seen> &into, const xtest::Seen &s) {
    Seen seen;
    seen.time = s.time;
    switch (s.kind) {
      case xtest::Seen::rawMotion:
        seen.kind = Seen::move;
        break;
      case xtest::Seen::button:
        if (s.detail >= 4 && s.detail <= 7) {
          // A wheel click is a press and a release: only whole ones count.
          if (s.press) {
            ++wheelPressed_[s.detail];
            return;
          }
          if (wheelPressed_[s.detail] == 0) return;
          --wheelPressed_[s.detail];
          seen.kind = Seen::scroll;
          if (s.detail == 4) seen.vertical = 1;
          if (s.detail == 5) seen.vertical = -1;
          if (s.detail == 6) seen.horizontal = 1;
          if (s.detail == 7) seen.horizontal = -1;
          seen.modifiers = modifiersOf(s.state);
          break;
        }
        seen.kind = s.press ? Seen::press : Seen::release;
        seen.button = s.detail == 3 ? Button::right : s.detail == 2 ? Button::middle : Button::left;
        if (s.detail < 1 || s.detail > 3) return;
        seen.x = s.x;
        seen.y = s.y;
        seen.modifiers = modifiersOf(s.state);
        break;
      case xtest::Seen::key:
        seen.kind = s.press ? Seen::keyDown : Seen::keyUp;
        seen.key = keyOf(s.detail);
        seen.modifiers = modifiersOf(s.state);
        break;
      default:
        return;  // the core motions and raw presses say nothing more
    }
    into.push_back(seen);
  }

  xtest::Xvfb server_;
  std::unique_ptr<xtest::Observer> observer_;
  std::map<unsigned, int> keys_;
  std::map<unsigned, int> wheelPressed_;
  std::vector<unsigned long> keymapBefore_;
};

}  // namespace

std::unique_ptr<Desktop> startDesktop(std::string &why) {
  auto desktop = std::make_unique<X11>();
  why = desktop->start();
  if (!why.empty()) return nullptr;
  return desktop;
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopBehaviour, ::testing::ValuesIn(behaviourRows()), rowName);

}  // namespace desktoptest
