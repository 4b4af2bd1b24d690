// A real desktop as the behaviour table sees it: started privately, inputsynth run on
// it, and what its observer saw told in the terms that every desktop shares.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../process/process.h"

namespace desktoptest {

enum class Button { left, right, middle };

struct Modifiers {
  bool shift = false, control = false, alt = false, super = false;
  bool other = false;  // any modifier beyond those four (Caps Lock, Num Lock, ...)
  bool operator==(const Modifiers &) const = default;
};

// One thing the observer saw, in order of arrival.
struct Seen {
  enum Kind { move, press, release, keyDown, keyUp, scroll };
  Kind kind = move;
  Button button = Button::left;  // press, release
  // keyDown, keyUp: the key by its Mac code; -1 for a key the suite does not name
  // (a key lent to text, say).
  int key = -1;
  // move, press, release: where, when the observer knows it.
  std::optional<double> x, y;
  // press, release, keys, scroll: the modifiers in effect, when the observer knows them.
  std::optional<Modifiers> modifiers;
  // scroll: the desktop's wheel units, positive up and left as on a Mac.
  long vertical = 0, horizontal = 0;
  // The desktop's time stamp in milliseconds, when the observer has one.
  std::optional<unsigned long> time;
};

// What the observer saw since its last look, and what the desktop holds now.
struct Look {
  std::vector<Seen> seen;
  std::string text;        // every character typed into the observer since it started, UTF-8
  double x = 0, y = 0;     // the pointer, as far as the observer knows
  std::set<int> keysHeld;  // by Mac code, -1 for keys the suite does not name
  std::set<Button> buttonsHeld;
  // Where the desktop has them: whether keys lent to text still differ from the
  // keymap before inputsynth ran, and whether inputsynth's devices are on the seat.
  std::optional<bool> keymapChanged;
  std::optional<bool> devicesPresent;
};

struct Rect {
  double x, y, width, height;
};

// A row, or the steps of a row whose commands begin with `step`, that cannot show the
// behaviour on a desktop, and why.
struct KnownFailure {
  std::string row;
  std::string step;  // empty: every step of the row
  std::string why;
};

// How a desktop shows the same behaviour in its own numbers.
struct Profile {
  std::vector<Rect> displays;  // the first one holds the observer's window
  bool wholePixels = true;     // the pointer stands on whole pixels, or on finer steps
  double farEdge = 1;          // how far short of a display's far edges the pointer stops
  // `wheelPixels` pixels scroll exactly `wheelUnits` units of the desktop's wheel.
  long wheelPixels = 1, wheelUnits = 1;
  // How a controller stops inputsynth, and how the process then ends.
  int stopSignal = 0;
  bool stopExits = false;
  int stopStatus = 0;
  // The characters that text types on this desktop; every one where unset.
  std::function<bool(char32_t)> types;
  // What fails on this desktop for a reason of the desktop's own: the row and its
  // steps are run, the row is reported skipped with the reasons, and one of those
  // steps that passes after all is a failure.
  std::vector<KnownFailure> knownToFail;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual Profile profile() const = 0;
  // inputsynth on this desktop, started; its ready line not read yet.
  virtual std::unique_ptr<testproc::Process> startInputsynth() = 0;
  // What the observer saw since the last look; everything that inputsynth posted
  // before answering its last "chk" is in, save what the desktop hands on later (a
  // window's characters on Windows), for which the table looks again.
  virtual Look look() = 0;
};

// The suite's desktop, started with its observer; null, with `why`, where it cannot run.
std::unique_ptr<Desktop> startDesktop(std::string &why);

}  // namespace desktoptest
