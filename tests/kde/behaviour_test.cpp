// The behaviour table on a private headless KWin with two outputs, through the
// Wayland observer of the wlroots suite (KWin has the layer shell too).
#include <signal.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../desktop/behaviour_table.h"
#include "../desktop/evdev_keys.h"
#include "../wayland/observer.h"
#include "kwin.h"

namespace desktoptest {
namespace {

// KWin's virtual outputs lie side by side, of one size.
constexpr int kOutputs = 2;
// KWin's axis value of one wheel click.
constexpr double kAxisPerClick = 10;

Modifiers modifiersOf(const wltest::Seen &s) {
  Modifiers m;
  m.shift = s.shift;
  m.control = s.control;
  m.alt = s.alt;
  m.super = s.logo;
  return m;
}

class Kde : public Desktop {
 public:
  Kde() : kwin_(kdetest::KwinSetup{kOutputs, "us", {}}) {}

  std::string start() {
    if (!kwin_.running()) return "KDE tests skipped: " + kwin_.failure();
    kwin_.enterSession();
    observer_ = std::make_unique<wltest::Observer>(kwin_.runtimeDir(), kwin_.socket());
    if (!observer_->ready()) {
      ADD_FAILURE() << "the observer's overlays are not up";
      return "no observer";
    }
    return "";
  }

  Profile profile() const override {
    Profile p;
    for (int i = 0; i < kOutputs; ++i) {
      p.displays.push_back(
          {1.0 * i * kdetest::kWidth, 0, 1.0 * kdetest::kWidth, 1.0 * kdetest::kHeight});
    }
    // KWin 5.27 puts the pointer on whole pixels, KWin 6 on fractions of them; both
    // keep it a pixel short of each output's far edges.
    p.wholePixels = kdetest::kwinMajorVersion() < 6;
    p.farEdge = 1;
    p.wheelPixels = 15;  // a click of the wheel
    // Text is typed by the keys of the US layout, and the keymap's own euro key.
    p.types = [](char32_t c) { return c < 0x80 || c == U'\u20ac'; };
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
        // Fake input's scrolling carries no wheel steps: its amount is 10 a click.
        (s.code == 0 ? seen.vertical : seen.horizontal) =
            -static_cast<long>(std::lround(s.value / kAxisPerClick));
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

  kdetest::Kwin kwin_;
  std::unique_ptr<wltest::Observer> observer_;
  double x_ = 0, y_ = 0;  // the pointer's last position that the observer saw
};

}  // namespace

std::unique_ptr<Desktop> startDesktop(std::string &why) {
  auto desktop = std::make_unique<Kde>();
  why = desktop->start();
  if (!why.empty()) return nullptr;
  return desktop;
}

INSTANTIATE_TEST_SUITE_P(Kde, DesktopBehaviour, ::testing::ValuesIn(behaviourRows()), rowName);

}  // namespace desktoptest
