// The rows of the behaviour table, and the one test that runs a row on a desktop.
#include "behaviour_table.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

#include "../process/missing_server.h"
#include "../process/replies.h"
#include "kept_text.h"

namespace desktoptest {
namespace {

constexpr double kReplyLimit = 30;  // seconds: Wine may start slowly
constexpr double kLookLimit = 10;   // seconds

std::string number(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string mv(double x, double y) {
  return R"({"t":"mv","x":)" + number(x) + R"(,"y":)" + number(y) + "}\n";
}
std::string rm(double dx, double dy) {
  return R"({"t":"rm","dx":)" + number(dx) + R"(,"dy":)" + number(dy) + "}\n";
}
std::string md(double x, double y, int b = 0) {
  return R"({"t":"md","x":)" + number(x) + R"(,"y":)" + number(y) + R"(,"b":)" + std::to_string(b) +
         "}\n";
}
std::string mu(double x, double y, int b = 0) {
  return R"({"t":"mu","x":)" + number(x) + R"(,"y":)" + number(y) + R"(,"b":)" + std::to_string(b) +
         "}\n";
}
// A press or release where the pointer is.
std::string md(int b) { return R"({"t":"md","b":)" + std::to_string(b) + "}\n"; }
std::string mu(int b) { return R"({"t":"mu","b":)" + std::to_string(b) + "}\n"; }
std::string kd(int k) { return R"({"t":"kd","k":)" + std::to_string(k) + "}\n"; }
std::string ku(int k) { return R"({"t":"ku","k":)" + std::to_string(k) + "}\n"; }
std::string wh(double dx, double dy) {
  return R"({"t":"wh","dx":)" + number(dx) + R"(,"dy":)" + number(dy) + "}\n";
}
// `json` is the text as a JSON string's content, escapes and all.
std::string txt(const std::string &json) { return R"({"t":"txt","s":")" + json + "\"}\n"; }

// What of `text` (UTF-8) the desktop types: the characters its profile says it types.
std::string typedOn(const Profile &p, const std::string &text) {
  return p.types ? keptCharacters(text, p.types) : text;
}

std::vector<Seen> only(const std::vector<Seen> &seen, std::initializer_list<Seen::Kind> kinds) {
  std::vector<Seen> kept;
  for (const Seen &s : seen) {
    if (std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end()) kept.push_back(s);
  }
  return kept;
}

std::vector<Seen> buttons(const std::vector<Seen> &seen) {
  return only(seen, {Seen::press, Seen::release});
}

// Key events of the keys the rows name, without those of keys lent to text.
std::vector<Seen> namedKeys(const std::vector<Seen> &seen) {
  std::vector<Seen> kept;
  for (const Seen &s : only(seen, {Seen::keyDown, Seen::keyUp})) {
    if (s.key >= 0) kept.push_back(s);
  }
  return kept;
}

struct Box {
  double left, top, right, bottom;
};

// The box of all displays: where relative moves stop.
Box layout(const Profile &profile) {
  Box box{1e300, 1e300, -1e300, -1e300};
  for (const Rect &r : profile.displays) {
    box.left = std::min(box.left, r.x);
    box.top = std::min(box.top, r.y);
    box.right = std::max(box.right, r.x + r.width);
    box.bottom = std::max(box.bottom, r.y + r.height);
  }
  return box;
}

// Where a point lands: on the nearest pixel, halves away from zero, where the pointer
// stands on whole pixels.
double landing(const Profile &profile, double value) {
  return profile.wholePixels ? std::round(value) : value;
}

void expectPointerAt(const Profile &profile, const Look &look, double x, double y) {
  double near = profile.wholePixels ? 0 : 1.0 / 256;
  EXPECT_NEAR(look.x, x, near);
  EXPECT_NEAR(look.y, y, near);
}

// A step that moves the pointer there.
Step movesTo(const Profile &profile, const std::string &lines, double x, double y) {
  Step step{lines, [profile, x, y](const Look &look, const std::string &) {
              EXPECT_FALSE(only(look.seen, {Seen::move}).empty()) << "no motion";
              expectPointerAt(profile, look, x, y);
            }};
  step.pointerAt = {x, y};
  return step;
}

// A step that only sets the scene: what it shows is not the row's point.
const Check kAnything = [](const Look &, const std::string &) {};

Modifiers heldBy(int key) {
  Modifiers held;
  switch (key) {
    case 56:  // Shift
    case 60:  // right Shift
      held.shift = true;
      break;
    case 59:  // Control
    case 62:  // right Control
      held.control = true;
      break;
    case 58:  // Option is Alt
    case 61:
      held.alt = true;
      break;
    case 55:  // Command is Super, the Windows key
    case 54:
      held.super = true;
      break;
    default:
      break;
  }
  return held;
}

void expectModifiers(const Seen &seen, const Modifiers &expected, const char *what) {
  ASSERT_TRUE(seen.modifiers.has_value()) << what;
  const Modifiers &m = *seen.modifiers;
  EXPECT_EQ(m.shift, expected.shift) << what;
  EXPECT_EQ(m.control, expected.control) << what;
  EXPECT_EQ(m.alt, expected.alt) << what;
  EXPECT_EQ(m.super, expected.super) << what;
  EXPECT_FALSE(m.other) << what;
}

std::vector<Step> moves(const Profile &p) {
  Box box = layout(p);
  const Rect &first = p.displays.front();
  const Rect &last = p.displays.back();
  std::vector<Step> steps{
      movesTo(p, mv(300, 200), 300, 200),
      movesTo(p, mv(0, 0), 0, 0),
      movesTo(p, mv(first.width - 1, first.height - 1), first.width - 1, first.height - 1),
      movesTo(p, mv(last.x + 200, last.y + 100), last.x + 200, last.y + 100),
      movesTo(p, mv(10.4, 20.6), landing(p, 10.4), landing(p, 20.6)),
      // Beyond the displays: kept at their edges.
      movesTo(p, mv(-50, -50), box.left, box.top),
      movesTo(p, mv(box.right + 5000, 10), box.right - p.farEdge, 10),
      movesTo(p, mv(box.right + 5000, box.top - 50), box.right - p.farEdge, box.top),
      movesTo(p, mv(box.left - 50, box.bottom + 5000), box.left,
              first.y + first.height - p.farEdge),
  };
  // The far corner of one display; of several, it may lie on none of them.
  if (p.displays.size() == 1) {
    steps.push_back(movesTo(p, mv(box.right + 5000, box.bottom + 5000), box.right - p.farEdge,
                            box.bottom - p.farEdge));
  }
  return steps;
}

// Relative moves go on from where the pointer is, on whole pixels of the layout, and
// stop at its box.
std::vector<Step> relativeMoves(const Profile &p) {
  Box box = layout(p);
  const Rect &last = p.displays.back();
  std::vector<Step> steps{
      movesTo(p, mv(300, 200), 300, 200),
      movesTo(p, mv(100, 100), 100, 100),
      movesTo(p, rm(10, -10), 110, 90),
      movesTo(p, rm(last.x + 100, -30.5), last.x + 210, landing(p, 59.5)),
      movesTo(p, rm(-5000, 5000), box.left, box.bottom - 1),
      movesTo(p, rm(5000, -5000), box.right - 1, box.top),
  };
  // The far corner of one display; of several, it may lie on none of them.
  if (p.displays.size() == 1) {
    steps.push_back(movesTo(p, rm(5000, 5000), box.right - 1, box.bottom - 1));
  }
  return steps;
}

std::vector<Step> drag(const Profile &p) {
  const Rect &last = p.displays.back();
  double endX = last.x + 120, endY = 140;
  // Pressed where the pointer is, then dragged by an absolute and a relative move.
  Step down{mv(100, 100) + md(0) + mv(150, 120) + rm(endX - 150, endY - 120),
            [p, endX, endY](const Look &look, const std::string &) {
              auto seen = buttons(look.seen);
              ASSERT_EQ(seen.size(), 1u);
              EXPECT_EQ(seen[0].kind, Seen::press);
              EXPECT_EQ(seen[0].button, Button::left);
              if (seen[0].x) {
                EXPECT_EQ(*seen[0].x, 100);
                EXPECT_EQ(*seen[0].y, 100);
              }
              // A held button keeps the pointer's focus where it was pressed, on
              // whichever display the pointer goes on to.
              expectPointerAt(p, look, endX, endY);
              EXPECT_EQ(look.buttonsHeld, std::set<Button>{Button::left});
            }};
  Step up{mu(0), [endX, endY](const Look &look, const std::string &) {
            auto seen = buttons(look.seen);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].kind, Seen::release);
            EXPECT_EQ(seen[0].button, Button::left);
            if (seen[0].x) {
              EXPECT_EQ(*seen[0].x, endX);
              EXPECT_EQ(*seen[0].y, endY);
            }
            EXPECT_TRUE(only(look.seen, {Seen::move}).empty()) << "released where the pointer is";
            EXPECT_TRUE(look.buttonsHeld.empty());
          }};
  return {down, up};
}

// Desktops count clicks themselves, from presses close in time with no motion between
// them: the pointer moves once, before the first press.
std::vector<Step> doubleClick(const Profile &) {
  return {{md(400, 300) + mu(400, 300) + md(400, 300) + mu(400, 300),
           [](const Look &look, const std::string &) {
             auto seen = buttons(look.seen);
             ASSERT_EQ(seen.size(), 4u);
             for (size_t i = 0; i < seen.size(); ++i) {
               SCOPED_TRACE(i);
               EXPECT_EQ(seen[i].kind, i % 2 == 0 ? Seen::press : Seen::release);
               EXPECT_EQ(seen[i].button, Button::left);
               if (seen[i].x) {
                 EXPECT_EQ(*seen[i].x, 400);
                 EXPECT_EQ(*seen[i].y, 300);
               }
             }
             auto firstPress = std::find_if(look.seen.begin(), look.seen.end(),
                                            [](const Seen &s) { return s.kind == Seen::press; });
             EXPECT_TRUE(
                 only(std::vector<Seen>(firstPress, look.seen.end()), {Seen::move}).empty());
             if (seen[0].time && seen[2].time) {
               EXPECT_LT(*seen[2].time - *seen[0].time, 500u);
             }
           }}};
}

std::vector<Step> buttonIndices(const Profile &) {
  struct Case {
    int index;
    Button button;
  };
  std::vector<Step> steps;
  // Beyond the three buttons, an index presses the left one.
  for (Case c : {Case{0, Button::left}, Case{1, Button::right}, Case{2, Button::middle},
                 Case{7, Button::left}, Case{-3, Button::left}}) {
    steps.push_back(
        {md(640, 400, c.index) + mu(c.index), [c](const Look &look, const std::string &) {
           auto seen = buttons(look.seen);
           ASSERT_EQ(seen.size(), 2u) << c.index;
           EXPECT_EQ(seen[0].kind, Seen::press);
           EXPECT_EQ(seen[1].kind, Seen::release);
           EXPECT_EQ(seen[0].button, c.button) << c.index;
           EXPECT_EQ(seen[1].button, c.button) << c.index;
         }});
  }
  return steps;
}

// A modifier held by "kd" rides on the clicks and keys after it, and is gone from
// them once released.
std::vector<Step> modifiersRide(const Profile &) {
  std::vector<Step> steps;
  for (int key : {56, 60, 59, 62, 58, 61, 55, 54}) {
    Modifiers held = heldBy(key);
    std::string lines = kd(key) + md(400, 300) + mu(400, 300) + kd(1) + ku(1) + ku(key) +
                        md(400, 300) + mu(400, 300);
    steps.push_back({lines,
                     [key, held](const Look &look, const std::string &typed) {
                       SCOPED_TRACE(key);
                       auto seen = buttons(look.seen);
                       ASSERT_EQ(seen.size(), 4u);
                       expectModifiers(seen[0], held, "the press");
                       expectModifiers(seen[1], held, "the release");
                       expectModifiers(seen[2], Modifiers{}, "the press after the release");
                       expectModifiers(seen[3], Modifiers{}, "the release after it");
                       auto keys = namedKeys(look.seen);
                       auto s = std::find_if(keys.begin(), keys.end(), [](const Seen &k) {
                         return k.kind == Seen::keyDown && k.key == 1;
                       });
                       ASSERT_NE(s, keys.end()) << "the key left of D";
                       expectModifiers(*s, held, "the key");
                       if (held.shift) {
                         EXPECT_EQ(typed, "S");
                       }
                     },
                     held.shift ? 1u : 0u});
  }
  return steps;
}

// A key by its place on the keyboard; Fn has no key on a PC keyboard.
std::vector<Step> keys(const Profile &) {
  return {{kd(0) + ku(0),
           [](const Look &look, const std::string &typed) {
             auto keys = namedKeys(look.seen);
             ASSERT_EQ(keys.size(), 2u);
             EXPECT_EQ(keys[0].kind, Seen::keyDown);
             EXPECT_EQ(keys[0].key, 0);
             EXPECT_EQ(keys[1].kind, Seen::keyUp);
             EXPECT_EQ(keys[1].key, 0);
             EXPECT_EQ(typed, "a");
           },
           1},
          {kd(63) + ku(63), [](const Look &look, const std::string &typed) {
             EXPECT_TRUE(only(look.seen, {Seen::keyDown, Seen::keyUp}).empty()) << "Fn";
             EXPECT_EQ(typed, "");
           }}};
}

std::vector<Step> text(const Profile &p) {
  struct Case {
    std::string lines;
    std::string typed;
  };
  const Case cases[] = {
      {txt(R"(h\u00e9llo \u0436\u0443\u043a \u20ac\ud83d\ude00)"), "héllo жук €😀"},
      // 19 units and an emoji: its surrogate pair is split between two chunks.
      {txt(R"(aaaaaaaaaaaaaaaaaaa\ud83d\ude00b)"), "aaaaaaaaaaaaaaaaaaa😀b"},
      // Text is typed as it is, whatever modifiers are held.
      {kd(56) + txt(R"(\u00e9x)") + ku(56), "éx"},
      {txt(""), ""},
      // Line breaks type Return (which reads as CR), tabs Tab; other control
      // characters nothing.
      {txt(R"(a\tb\n\u0001c\r)"), "a\tb\rc\r"},
  };
  std::vector<Step> steps;
  for (const Case &c : cases) {
    std::string expected = typedOn(p, c.typed);
    steps.push_back({c.lines,
                     [expected](const Look &look, const std::string &typed) {
                       EXPECT_EQ(typed, expected);
                       EXPECT_TRUE(look.keysHeld.empty());
                     },
                     expected.size()});
  }
  return steps;
}

// Wheel units of a step, positive up and left.
Check scrolls(long vertical, long horizontal) {
  return [vertical, horizontal](const Look &look, const std::string &) {
    long v = 0, h = 0;
    for (const Seen &s : only(look.seen, {Seen::scroll})) {
      v += s.vertical;
      h += s.horizontal;
    }
    EXPECT_EQ(v, vertical) << "vertical";
    EXPECT_EQ(h, horizontal) << "horizontal";
  };
}

// Pixels add up per axis into the wheel's units, the rest carried to the next amount
// of that axis with its sign; fractions of a pixel are dropped. P pixels make exactly
// U units on every desktop, whatever its wheel; an amount with nothing carried makes
// the whole units in it, toward zero.
std::vector<Step> wheel(const Profile &p) {
  const long P = p.wheelPixels, U = p.wheelUnits;
  const long most = (P - 1) * U / P;  // the whole units of P - 1 pixels
  std::string fractions;
  for (long i = 0; i < 2 * P; ++i) fractions += wh(0.9, 0.9);
  auto d = [](long pixels) { return static_cast<double>(pixels); };
  return {
      {mv(400, 300), kAnything},
      {wh(0, d(2 * P)), scrolls(2 * U, 0)},  // positive scrolls up
      {wh(0, d(-P)), scrolls(-U, 0)},
      {wh(d(P), 0), scrolls(0, U)},  // positive scrolls left
      {wh(d(-P), d(-3 * P)), scrolls(-3 * U, -U)},
      {wh(0, d(P - 1)), scrolls(most, 0)},
      {wh(0, 1), scrolls(U - most, 0)},  // with the rest carried, U in all
      {wh(0, d(1 - P)), scrolls(-most, 0)},
      {wh(0, -1), scrolls(most - U, 0)},
      // Each axis carries its own rest.
      {wh(d(P - 1), 0) + wh(0, d(P - 1)), scrolls(most, most)},
      {wh(1, 0), scrolls(0, U - most)},
      {wh(0, 1), scrolls(U - most, 0)},
      {fractions, scrolls(0, 0)},
      {wh(0, d(P)), scrolls(U, 0)},  // nothing carried from the fractions
  };
}

// Keys, buttons and a lent key held, for the rows of the endings.
Step holding(const Profile &p) {
  return {kd(56) + kd(0) + kd(55) + kd(58) + md(400, 300, 0) + md(1) + md(2) + txt(R"(\u00e9)"),
          [](const Look &look, const std::string &) {
            EXPECT_EQ(look.keysHeld, (std::set<int>{0, 55, 56, 58}));
            EXPECT_EQ(look.buttonsHeld,
                      (std::set<Button>{Button::left, Button::right, Button::middle}));
            if (look.keymapChanged) {
              EXPECT_TRUE(*look.keymapChanged) << "a key lent to the text";
            }
          },
          typedOn(p, "é").size()};
}

// Nothing held, the buttons released where they were pressed.
void expectReleasedInPlace(const Look &look, const std::string &) {
  EXPECT_TRUE(look.keysHeld.empty());
  EXPECT_TRUE(look.buttonsHeld.empty());
  auto released = only(look.seen, {Seen::release});
  EXPECT_EQ(released.size(), 3u);
  for (const Seen &s : released) {
    if (!s.x) continue;
    EXPECT_EQ(*s.x, 400);
    EXPECT_EQ(*s.y, 300);
  }
}

// Once inputsynth has ended: nothing held, the lent keys given back, its devices gone.
void expectNothingLeft(const Look &look, const std::string &) {
  EXPECT_TRUE(look.keysHeld.empty());
  EXPECT_TRUE(look.buttonsHeld.empty());
  if (look.keymapChanged) {
    EXPECT_FALSE(*look.keymapChanged) << "the lent key given back";
  }
  if (look.devicesPresent) {
    EXPECT_FALSE(*look.devicesPresent) << "inputsynth's devices are gone";
  }
}

void expectReleasedAtTheEnd(const Look &look, const std::string &typed) {
  expectReleasedInPlace(look, typed);
  expectNothingLeft(look, typed);
}

}  // namespace

const std::vector<Row> &behaviourRows() {
  static const std::vector<Row> rows{
      {"MovesLandWhereAskedAndStayOnTheDisplays", moves},
      {"RelativeMovesGoOnFromThePointerAndStopAtTheLayout", relativeMoves},
      {"DragMovesWithTheLeftButtonHeld", drag},
      {"DoubleClickIsTwoPressesInPlace", doubleClick},
      {"ButtonIndicesPressTheirButtons", buttonIndices},
      {"HeldModifiersRideOnClicksAndKeys", modifiersRide},
      {"KeysPressByPlaceAndFnPostsNothing", keys},
      {"TextArrivesAsItIs", text, Ending::endOfInput, expectNothingLeft},
      {"WheelPixelsBecomeUnitsWithTheRestCarried", wheel},
      {"ResetReleasesEverything",
       [](const Profile &p) {
         return std::vector<Step>{holding(p), {"{\"t\":\"reset\"}\n", expectReleasedInPlace}};
       },
       Ending::endOfInput, expectNothingLeft},
      {"EndOfInputReleasesEverything",
       [](const Profile &p) { return std::vector<Step>{holding(p)}; }, Ending::endOfInput,
       expectReleasedAtTheEnd},
      {"StopSignalReleasesEverything",
       [](const Profile &p) { return std::vector<Step>{holding(p)}; }, Ending::stopSignal,
       expectReleasedAtTheEnd},
  };
  return rows;
}

void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

std::string rowName(const ::testing::TestParamInfo<Row> &info) { return info.param.name; }

namespace {

// Looks until `done` holds for what was seen, or the limit passes; what every look
// saw is kept, and the rest is the last look's.
Look lookUntil(Desktop &desktop, const std::function<bool(const Look &)> &done) {
  Look look = desktop.look();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLookLimit);
  while (!done(look) && std::chrono::steady_clock::now() < deadline) {
    Look more = desktop.look();
    more.seen.insert(more.seen.begin(), look.seen.begin(), look.seen.end());
    look = std::move(more);
  }
  return look;
}

const KnownFailure *knownFailure(const Profile &profile, const Row &row, const Step &step) {
  for (const KnownFailure &known : profile.knownToFail) {
    if (known.row == row.name && step.lines.compare(0, known.step.size(), known.step) == 0) {
      return &known;
    }
  }
  return nullptr;
}

}  // namespace

TEST_P(DesktopBehaviour, Shows) {
  const Row &row = GetParam();
  std::string why;
  std::unique_ptr<Desktop> desktop = startDesktop(why);
  if (!desktop) SKIP_WITHOUT_SERVER() << why;
  Profile profile = desktop->profile();
  std::unique_ptr<testproc::Process> inputsynth = desktop->startInputsynth();
  bool ok = false;
  ASSERT_EQ(inputsynth->readLine(kReplyLimit, ok), testproc::kReady);
  Look last = desktop->look();  // what the start made
  if (last.devicesPresent) {
    EXPECT_TRUE(*last.devicesPresent) << "inputsynth's devices";
  }

  int number = 0;
  std::string knownFailed;  // the steps that failed here as known, and why
  for (const Step &step : row.steps(profile)) {
    SCOPED_TRACE("step " + std::to_string(++number) + ": " + step.lines.substr(0, 200));
    inputsynth->write(step.lines + testproc::kCheck);
    EXPECT_EQ(inputsynth->readLine(kReplyLimit, ok), testproc::kTrusted);
    size_t before = last.text.size();
    double near = profile.wholePixels ? 0 : 1.0 / 256;
    last = lookUntil(*desktop, [&](const Look &look) {
      bool there = !step.pointerAt || (std::abs(look.x - step.pointerAt->first) <= near &&
                                       std::abs(look.y - step.pointerAt->second) <= near);
      return there && look.text.size() >= before + step.typedBytes;
    });
    std::string typed = last.text.substr(std::min(before, last.text.size()));
    if (const KnownFailure *known = knownFailure(profile, row, step)) {
      // Its failures are kept from the test, but a step that passes now is no longer
      // known to fail.
      ::testing::TestPartResultArray failures;
      {
        ::testing::ScopedFakeTestPartResultReporter keep(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        step.check(last, typed);
      }
      EXPECT_GT(failures.size(), 0) << "passes now, though known to fail: " << known->why;
      knownFailed += "\n  step " + std::to_string(number) + ": " + known->why;
      continue;
    }
    step.check(last, typed);
  }

  Look ended;
  testproc::Outcome outcome;
  if (row.ending == Ending::endOfInput) {
    outcome = inputsynth->finish();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    ended = desktop->look();
  } else {
    inputsynth->signal(profile.stopSignal);
    // Its input stays open until the release shows, so the signal alone ends it.
    ended = lookUntil(*desktop, [](const Look &look) {
      return look.keysHeld.empty() && look.buttonsHeld.empty();
    });
    outcome = inputsynth->finish();
    EXPECT_EQ(outcome.exited, profile.stopExits);
    EXPECT_EQ(outcome.status, profile.stopStatus);
    Look rest = desktop->look();
    rest.seen.insert(rest.seen.begin(), ended.seen.begin(), ended.seen.end());
    ended = std::move(rest);
  }
  EXPECT_EQ(outcome.err, "");
  if (row.afterEnd) row.afterEnd(ended, "");
  if (!knownFailed.empty()) {
    GTEST_SKIP() << "known to fail on this desktop:" << knownFailed;
  }
}

}  // namespace desktoptest
