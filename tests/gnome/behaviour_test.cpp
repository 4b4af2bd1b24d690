// The behaviour table on a private headless mutter with two monitors, through the GTK
// observer.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../desktop/behaviour_table.h"
#include "../desktop/evdev_keys.h"
#include "mutter.h"
#include "observer.h"
#include "settle.h"

namespace desktoptest {
namespace {

// Two monitors side by side, the second one lower: the layout is 2304 x 800, and its
// lower right corner lies on neither.
const std::vector<gnometest::MonitorSize> kMonitors{{1280, 800}, {1024, 768}};

constexpr double kFocusLimit = 30;   // seconds
constexpr double kSettleLimit = 10;  // seconds, a monitor

Modifiers modifiersOf(const gnometest::Seen &s) {
  Modifiers m;
  m.shift = s.shift;
  m.control = s.control;
  m.alt = s.alt;
  m.super = s.logo;
  m.other = s.otherModifier;
  return m;
}

class Gnome : public Desktop {
 public:
  Gnome() : mutter_(kMonitors) {}

  std::string start() {
    if (!mutter_.running()) return "GNOME tests skipped: " + mutter_.failure();
    mutter_.enterSession();
    observer_ = std::make_unique<gnometest::Observer>(INPUTSYNTH_GNOME_OBSERVER);
    if (!observer_->ready()) {
      ADD_FAILURE() << "the observer's windows are not up";
      return "no observer";
    }
    return "";
  }

  Profile profile() const override {
    Profile p;
    double left = 0;
    for (const gnometest::MonitorSize &m : kMonitors) {
      p.displays.push_back({left, 0, 1.0 * m.width, 1.0 * m.height});
      left += m.width;
    }
    p.wholePixels = false;  // the remote-desktop session takes points in doubles
    p.farEdge = 1.0 / 256;  // the compositor's finest step
    p.wheelPixels = 15;     // a click of the wheel
    p.wheelUnits = 1;
    p.stopSignal = SIGTERM;
    p.stopExits = false;
    p.stopStatus = SIGTERM;
    p.knownToFail.push_back({"HeldModifiersRideOnClicksAndKeys", R"({"t":"kd","k":55})",
                             "the left Command key is GNOME's overlay key, which the "
                             "compositor keeps from clients until another key comes with it"});
    if (gnometest::mutterMajorVersion() >= 48) {
      p.knownToFail.push_back({"HeldModifiersRideOnClicksAndKeys", R"({"t":"kd","k":54})",
                               "GNOME 48's overlay key is either Super key: the right "
                               "Command key is kept from clients too"});
      // The rows hold the left Command key (Super) with the buttons.
      for (const char *row : {"ResetReleasesEverything", "EndOfInputReleasesEverything",
                              "StopSignalReleasesEverything"}) {
        p.knownToFail.push_back({row, R"({"t":"kd","k":56})",
                                 "GNOME 48 takes a right click made with Super held for "
                                 "itself: the client sees only its release"});
      }
    }
    // The session types only the characters of the layout's keys; the tests'
    // compositor has the US layout, which has ASCII and the euro sign.
    p.types = [](char32_t c) { return c < 0x80 || c == U'\u20ac'; };
    return p;
  }

  std::unique_ptr<testproc::Process> startInputsynth() override {
    auto inputsynth =
        std::make_unique<testproc::Process>(std::vector<std::string>{INPUTSYNTH_PATH});
    settle(*inputsynth);
    return inputsynth;
  }

  Look look() override {
    // A window has the keyboard only once a keyboard exists, and inputsynth's session
    // makes the only one at its start.
    if (!focused_) {
      focused_ = observer_->focused(kFocusLimit);
      EXPECT_TRUE(focused_) << "no window has the keyboard";
    }
    Look look;
    for (const gnometest::Seen &s : observer_->take()) add(look.seen, s);
    look.text = observer_->text();
    look.x = x_;
    look.y = y_;
    for (uint32_t code : observer_->keysHeld()) look.keysHeld.insert(macKeyOf(code));
    for (uint32_t code : observer_->buttonsHeld()) look.buttonsHeld.insert(buttonOf(code));
    return look;
  }

 private:
  void add(std::vector<Seen> &into, const gnometest::Seen &s) {
    Seen seen;
    seen.time = s.time;
    switch (s.kind) {
      case gnometest::Seen::motion:
        // The observer reports a window's enter as a motion: one where the pointer
        // already is (another window's, once a held button is released) is no move.
        if (s.x == x_ && s.y == y_) return;
        x_ = s.x;
        y_ = s.y;
        seen.kind = Seen::move;
        seen.x = s.x;
        seen.y = s.y;
        break;
      case gnometest::Seen::button:
        x_ = s.x;
        y_ = s.y;
        seen.kind = s.press ? Seen::press : Seen::release;
        seen.button = buttonOf(s.code);
        seen.x = s.x;
        seen.y = s.y;
        seen.modifiers = modifiersOf(s);
        break;
      case gnometest::Seen::scroll:
        // GTK tells each click twice, by its direction and as smooth deltas of one
        // unit a click, positive down and right: the deltas alone count.
        if (s.direction != "smooth") return;
        seen.kind = Seen::scroll;
        seen.vertical = -std::lround(s.dy);
        seen.horizontal = -std::lround(s.dx);
        seen.modifiers = modifiersOf(s);
        break;
      case gnometest::Seen::key:
        seen.kind = s.press ? Seen::keyDown : Seen::keyUp;
        seen.key = macKeyOf(s.code);
        seen.modifiers = modifiersOf(s);
        break;
      default:
        return;
    }
    into.push_back(seen);
  }

  void settle(testproc::Process &inputsynth) {
    std::string failed = gnometest::settle(*observer_, inputsynth, kMonitors, kSettleLimit, x_, y_);
    EXPECT_EQ(failed, "");
  }

  gnometest::Mutter mutter_;
  std::unique_ptr<gnometest::Observer> observer_;
  bool focused_ = false;
  double x_ = 0, y_ = 0;  // the pointer's last position that the observer saw
};

}  // namespace

std::unique_ptr<Desktop> startDesktop(std::string &why) {
  auto desktop = std::make_unique<Gnome>();
  why = desktop->start();
  if (!why.empty()) return nullptr;
  return desktop;
}

INSTANTIATE_TEST_SUITE_P(Gnome, DesktopBehaviour, ::testing::ValuesIn(behaviourRows()), rowName);

}  // namespace desktoptest
