// The simulated desktop: displays, a cursor, trust answers, fault switches, a clock,
// and a log of everything posted, for tests and for inputsynth-sim.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"

namespace sim {

using platform::Creation;

// What the desktop takes to be pressed, kept from the posted events alone (while
// the desktop keeps its log).
struct HeldView {
  // Presses not yet matched by a release, per platform button: indices 0 and 5
  // both press the left button, and it is up only when both were released.
  std::map<CGMouseButton, long> buttons;
  // Keys pressed and not released, by key down/up and by flags-changed events
  // (created as a press or as a release).
  std::set<CGKeyCode> keys;
  // The modifier flags as the last flags-changed event left them.
  CGEventFlags modifierFlags = 0;

  bool empty() const;
};

// One thing that reached the desktop: a posted event or an accessibility check.
struct Posted {
  bool isCheck = false;
  bool prompt = false;        // checks only: made with the prompt option
  platform::EventData event;  // events only: the event as posted
};

class SimDesktop final : public platform::Desktop {
 public:
  // --- set by tests and by inputsynth-sim ---
  std::vector<CGRect> displays{CGRect{{0, 0}, {1920, 1080}}};
  CGPoint cursor{0, 0};
  // Answers of successive accessibility checks; the last one repeats.
  std::vector<bool> trustAnswers{true};
  CGEventFlags physicalFlags = 0;
  std::set<Creation> failing;
  // Unset: the real wall clock.
  std::optional<double> clock;
  // Whether to keep the in-memory log and the held view (off where memory must stay
  // bounded, and where nothing reads them).
  bool keepLog = true;
  // Where each posted event and check is written as a trace line; null for none.
  std::FILE *trace = nullptr;
  // Written around every trace line, e.g. to set it apart at a terminal.
  std::string traceBefore, traceAfter;

  // --- read by tests ---
  std::vector<Posted> log;
  size_t checksMade = 0;
  HeldView held;

  // Back to the starting desktop: one 1920x1080 display, cursor at the origin, trusted.
  void reset();
  // The posted events of the log, without the checks.
  std::vector<platform::EventData> events() const;

  bool creates(Creation kind) override;
  CGEventFlags creationFlags() override;
  CGPoint cursorLocation() override;
  void post(const platform::EventData &event) override;
  const std::vector<CGRect> &activeDisplays() override;
  bool accessibilityTrusted(bool prompt) override;
  double wallClock() override;
};

SimDesktop &desktop();

// The trace line of a posted event or a check, without the line feed.
std::string traceLine(const Posted &entry);

}  // namespace sim
