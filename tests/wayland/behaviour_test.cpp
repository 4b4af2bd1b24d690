// The behaviour table on a private headless sway with two outputs, through the
// Wayland observer.
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "../desktop/behaviour_table.h"
#include "../desktop/evdev_keys.h"
#include "observer.h"
#include "sway.h"

namespace desktoptest {
namespace {

// Two outputs side by side, the second one lower: the layout is 2304 x 800, and its
// lower right corner lies on neither.
const std::vector<wltest::OutputPlace> kOutputs{{0, 0, 1280, 800}, {1280, 0, 1024, 768}};

Modifiers modifiersOf(const wltest::Seen &s) {
  Modifiers m;
  m.shift = s.shift;
  m.control = s.control;
  m.alt = s.alt;
  m.super = s.logo;
  return m;
}

class Wayland : public Desktop {
 public:
  Wayland() : sway_(kOutputs) {}

  std::string start() {
    if (!sway_.running()) return "Wayland tests skipped: " + sway_.failure();
    sway_.enterSession();
    observer_ = std::make_unique<wltest::Observer>(sway_.runtimeDir(), sway_.socket());
    if (!observer_->ready()) {
      ADD_FAILURE() << "the observer's overlays are not up";
      return "no observer";
    }
    return "";
  }

  Profile profile() const override {
    Profile p;
    for (const wltest::OutputPlace &o : kOutputs)
      p.displays.push_back({1.0 * o.x, 1.0 * o.y, 1.0 * o.width, 1.0 * o.height});
    p.wholePixels = false;
    p.farEdge = 1.0 / 256;  // the compositor's finest step
    p.wheelPixels = 15;     // a step of the wheel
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
    look.devicesPresent = observer_->seatHasDevices();
    for (const wltest::Seen &s : observer_->take()) add(look.seen, s);
    look.text = observer_->text();
    look.x = x_;
    look.y = y_;
    for (uint32_t code : observer_->keysHeld()) look.keysHeld.insert(macKeyOf(code));
    for (uint32_t code : observer_->buttonsHeld()) look.buttonsHeld.insert(buttonOf(code));
    return look;
  }

 private:
  void add(std::vector<Seen> &into, const wltest::Seen &s) {
    Seen seen;
    switch (s.kind) {
      case wltest::Seen::enter:
        // The focus coming to another output's overlay where the pointer already is
        // (once a held button is released) is no move.
        if (s.x == x_ && s.y == y_) return;
        [[fallthrough]];
      case wltest::Seen::motion:
        x_ = s.x;
        y_ = s.y;
        seen.kind = Seen::move;
        seen.x = s.x;
        seen.y = s.y;
        break;
      case wltest::Seen::button:
        // Wayland tells no point with a button: it is where the pointer is.
        seen.kind = s.press ? Seen::press : Seen::release;
        seen.button = buttonOf(s.code);
        seen.x = x_;
        seen.y = y_;
        seen.modifiers = modifiersOf(s);
        break;
      case wltest::Seen::axis:
        // Wayland's amounts are positive down and right.
        seen.kind = Seen::scroll;
        (s.code == 0 ? seen.vertical : seen.horizontal) = -s.discrete;
        seen.modifiers = modifiersOf(s);
        break;
      case wltest::Seen::key:
        seen.kind = s.press ? Seen::keyDown : Seen::keyUp;
        seen.key = macKeyOf(s.code);
        seen.modifiers = modifiersOf(s);
        break;
      case wltest::Seen::keymap:
        return;
    }
    into.push_back(seen);
  }

  wltest::Sway sway_;
  std::unique_ptr<wltest::Observer> observer_;
  double x_ = 0, y_ = 0;  // the pointer's last position that the observer saw
};

}  // namespace

std::unique_ptr<Desktop> startDesktop(std::string &why) {
  auto desktop = std::make_unique<Wayland>();
  why = desktop->start();
  if (!why.empty()) return nullptr;
  return desktop;
}

INSTANTIATE_TEST_SUITE_P(Wayland, DesktopBehaviour, ::testing::ValuesIn(behaviourRows()), rowName);

}  // namespace desktoptest
