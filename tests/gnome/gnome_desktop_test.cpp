// inputsynth against a private headless GNOME compositor with two monitors: what its
// commands do to the pointer and keyboard, as an ordinary GTK client sees it. Each
// behaviour is a table of rows: the lines sent and what the client must see.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "../process/process.h"
#include "json/writer.h"
#include "mutter.h"
#include "observer.h"
#include "platform/desktop/evdev_codes.h"

namespace {

using gnometest::Seen;

constexpr double kReplyLimit = 10;  // seconds
// Two monitors side by side, the second one lower: the layout is 2304 x 800, and its
// lower right corner lies on neither.
const std::vector<gnometest::MonitorSize> kMonitors{{1280, 800}, {1024, 768}};

const std::string kReady = R"({"t":"ready","accessibility":true})";
const std::string kTrusted = R"({"t":"status","accessibility":true})";
const std::string kUntrusted = R"({"t":"status","accessibility":false})";

constexpr uint32_t kKeysymReturn = 0xff0d;
constexpr uint32_t kKeysymSpace = 0x20;

std::vector<Seen> only(const std::vector<Seen> &seen, Seen::Kind kind) {
  std::vector<Seen> kept;
  for (const Seen &s : seen) {
    if (s.kind == kind) kept.push_back(s);
  }
  return kept;
}

const Seen *lastPosition(const std::vector<Seen> &seen) {
  const Seen *last = nullptr;
  for (const Seen &s : seen) {
    if (s.kind == Seen::motion || s.kind == Seen::button) last = &s;
  }
  return last;
}

std::string jsonString(const std::string &text) {
  std::string json;
  json::appendString(json, text);
  return json;
}

std::string keyLines(int key) {
  std::string k = std::to_string(key);
  return "{\"t\":\"kd\",\"k\":" + k + "}\n{\"t\":\"ku\",\"k\":" + k + "}\n";
}

class GnomeDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    mutter_ = std::make_unique<gnometest::Mutter>(kMonitors);
    if (!mutter_->running()) GTEST_SKIP() << "GNOME tests skipped: " << mutter_->failure();
    mutter_->enterSession();
    observer_ = std::make_unique<gnometest::Observer>(INPUTSYNTH_GNOME_OBSERVER);
    ASSERT_TRUE(observer_->ready()) << "the observer's windows are not up";
  }

  // inputsynth on the private compositor, past its ready line, with the observer's
  // window holding the keyboard: a window has it only once a keyboard exists, and
  // the session's is the only one.
  std::unique_ptr<testproc::Process> start(std::vector<std::string> options = {}) {
    std::vector<std::string> argv{INPUTSYNTH_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    auto process = std::make_unique<testproc::Process>(argv);
    bool ok = false;
    EXPECT_EQ(process->readLine(kReplyLimit, ok), kReady);
    EXPECT_TRUE(observer_->focused(kReplyLimit)) << "no window has the keyboard";
    observer_->take();
    return process;
  }

  std::string send(testproc::Process &process, const std::string &lines) {
    process.write(lines + "{\"t\":\"chk\"}\n");
    bool ok = false;
    std::string reply = process.readLine(kReplyLimit, ok);
    EXPECT_TRUE(ok) << "no reply to chk";
    return reply;
  }

  std::vector<Seen> seenAfter(testproc::Process &process, const std::string &lines) {
    EXPECT_EQ(send(process, lines), kTrusted);
    return observer_->take();
  }

  static void expectCleanExit(testproc::Process &process) {
    testproc::Outcome outcome = process.finish();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
  }

  std::unique_ptr<gnometest::Mutter> mutter_;
  std::unique_ptr<gnometest::Observer> observer_;
};

// Motion, absolute and relative: each row's line, and where the pointer is after it.
struct PointRow {
  const char *line;
  double x, y;
};

TEST_F(GnomeDesktop, MovesLandOnTheMonitors) {
  const PointRow rows[] = {
      {R"({"t":"mv","x":300,"y":200})", 300, 200},
      {R"({"t":"mv","x":1500,"y":100})", 1500, 100},  // on the second monitor
      {R"({"t":"mv","x":10.5,"y":20.25})", 10.5, 20.25},
      {R"({"t":"mv","x":1279,"y":799})", 1279, 799},
      // Beyond the layout: kept on the nearest monitor.
      {R"({"t":"mv","x":-50,"y":-50})", 0, 0},
      {R"({"t":"mv","x":9000,"y":10})", 2304 - 1.0 / 256, 10},
      // Below the second monitor, on neither: its nearest pixel.
      {R"({"t":"mv","x":2000,"y":790})", 2000, 768 - 1.0 / 256},
      // Relative moves go on from the last point and stop at the layout.
      {R"({"t":"mv","x":100,"y":100})", 100, 100},
      {R"({"t":"rm","dx":1300,"dy":-30.5})", 1400, 69.5},
      {R"({"t":"rm","dx":-5000,"dy":5000})", 0, 799},
      {R"({"t":"rm","dx":5000,"dy":-5000})", 2303, 0},
  };
  auto inputsynth = start();
  for (const PointRow &row : rows) {
    SCOPED_TRACE(row.line);
    auto seen = seenAfter(*inputsynth, std::string(row.line) + "\n");
    const Seen *last = lastPosition(seen);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->x, row.x, 1.0 / 256);
    EXPECT_NEAR(last->y, row.y, 1.0 / 256);
  }
  expectCleanExit(*inputsynth);
}

// Disabled: in some runs the motions after the press reach the client only at the
// release, within one monitor too (docs/gnome.md); not understood yet.
TEST_F(GnomeDesktop, DISABLED_DragMovesWithTheLeftButtonHeld) {
  auto inputsynth = start();
  auto seen = seenAfter(*inputsynth,
                        "{\"t\":\"md\",\"x\":100,\"y\":100,\"b\":0}\n"
                        "{\"t\":\"mv\",\"x\":150,\"y\":120}\n"
                        "{\"t\":\"mv\",\"x\":1400,\"y\":140}\n");
  auto buttons = only(seen, Seen::button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(buttons[0].press);
  EXPECT_EQ(buttons[0].code, BTN_LEFT);
  EXPECT_NEAR(buttons[0].x, 100, 1.0 / 256);
  const Seen *last = lastPosition(seen);
  ASSERT_NE(last, nullptr);
  // A held button keeps the pointer on the window where it was pressed.
  EXPECT_NEAR(last->x, 1400, 1.0 / 256);
  EXPECT_NEAR(last->y, 140, 1.0 / 256);
  EXPECT_EQ(observer_->buttonsHeld(), std::set<uint32_t>{BTN_LEFT});

  seen = seenAfter(*inputsynth, "{\"t\":\"mu\",\"b\":0}\n");
  buttons = only(seen, Seen::button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_FALSE(buttons[0].press);
  // Released where the pointer is; the window there may be told it entered.
  for (const Seen &s : only(seen, Seen::motion)) {
    EXPECT_NEAR(s.x, 1400, 1.0 / 256);
    EXPECT_NEAR(s.y, 140, 1.0 / 256);
  }
  EXPECT_TRUE(observer_->buttonsHeld().empty());
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, ButtonIndicesPressTheirButtons) {
  const struct {
    int index;
    uint32_t button;
  } rows[] = {{0, BTN_LEFT}, {1, BTN_RIGHT}, {2, BTN_MIDDLE}, {7, BTN_LEFT}, {-3, BTN_LEFT}};
  auto inputsynth = start();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.index);
    std::string b = std::to_string(row.index);
    auto buttons = only(seenAfter(*inputsynth, "{\"t\":\"md\",\"x\":640,\"y\":400,\"b\":" + b +
                                                   "}\n{\"t\":\"mu\",\"b\":" + b + "}\n"),
                        Seen::button);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0].press);
    EXPECT_FALSE(buttons[1].press);
    EXPECT_EQ(buttons[0].code, row.button);
    EXPECT_EQ(buttons[1].code, row.button);
  }
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, HeldModifiersShowOnClicksAndKeys) {
  const struct {
    int key;
    bool shift, control, alt, logo;
  } rows[] = {
      {56, true, false, false, false},  // Shift
      {60, true, false, false, false},  // right Shift
      {59, false, true, false, false},  // Control
      {58, false, false, true, false},  // Option: Alt
      // Command: Super. The left one is GNOME's overlay key, which the compositor
      // keeps from clients until another key comes with it.
      {54, false, false, false, true},
  };
  auto inputsynth = start();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.key);
    std::string k = std::to_string(row.key);
    auto seen = seenAfter(*inputsynth, "{\"t\":\"kd\",\"k\":" + k +
                                           "}\n{\"t\":\"md\",\"x\":10,\"y\":10}\n"
                                           "{\"t\":\"mu\"}\n" +
                                           keyLines(1) + "{\"t\":\"ku\",\"k\":" + k +
                                           "}\n{\"t\":\"md\"}\n{\"t\":\"mu\"}\n");
    auto buttons = only(seen, Seen::button);
    ASSERT_EQ(buttons.size(), 4u);
    for (const Seen *held : {&buttons[0], &buttons[1]}) {
      EXPECT_EQ(held->shift, row.shift);
      EXPECT_EQ(held->control, row.control);
      EXPECT_EQ(held->alt, row.alt);
      EXPECT_EQ(held->logo, row.logo);
    }
    auto keys = only(seen, Seen::key);
    ASSERT_GE(keys.size(), 3u);
    const Seen &s = keys[1];  // the key left of D, after the modifier's own
    EXPECT_EQ(s.code, KEY_S);
    EXPECT_EQ(s.shift, row.shift);
    EXPECT_EQ(s.control, row.control);
    EXPECT_EQ(s.logo, row.logo);
    if (row.shift) {
      EXPECT_EQ(s.text, "S");
    }
    // Released: the next click has no modifier.
    EXPECT_FALSE(buttons[2].shift || buttons[2].control || buttons[2].alt || buttons[2].logo);
  }
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, VirtualKeyCodesPressTheKeyInTheSamePlace) {
  const struct {
    int mac;
    uint32_t evdev;
    uint32_t keysym;
  } rows[] = {
      {0, KEY_A, 'a'},         {1, KEY_S, 's'},          {12, KEY_Q, 'q'},
      {18, KEY_1, '1'},        {36, KEY_ENTER, kKeysymReturn}, {49, KEY_SPACE, kKeysymSpace},
      {50, KEY_GRAVE, '`'},
  };
  auto inputsynth = start();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.mac);
    auto keys = only(seenAfter(*inputsynth, keyLines(row.mac)), Seen::key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0].press);
    EXPECT_FALSE(keys[1].press);
    EXPECT_EQ(keys[0].code, row.evdev);
    EXPECT_EQ(keys[0].keyval, row.keysym);
  }
  // Fn has no key on a PC keyboard: nothing arrives.
  EXPECT_TRUE(only(seenAfter(*inputsynth, keyLines(63)), Seen::key).empty());
  expectCleanExit(*inputsynth);
}

// Text: each row's text, what the client reads of it under the layout (US), and the
// characters that the log names as not typed.
TEST_F(GnomeDesktop, TextTheLayoutTypesArrivesAndTheRestIsLogged) {
  const struct {
    std::string text, typed;
    std::vector<std::string> notTyped;
  } rows[] = {
      {"The quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX!",
       "The quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX!",
       {}},
      {"0123456789 `~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/?\tx\ny",
       "0123456789 `~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/?\tx\ry",
       {}},
      {"caf\u00e9 \u03a9 \xf0\x9f\x98\x80!", "caf  !", {"U+00E9", "U+03A9", "U+1F600"}},
  };
  auto inputsynth = start({"--log"});
  std::string before;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    seenAfter(*inputsynth, "{\"t\":\"txt\",\"s\":" + jsonString(row.text) + "}\n");
    EXPECT_EQ(observer_->text().substr(before.size()), row.typed);
    before = observer_->text();
    EXPECT_TRUE(observer_->keysHeld().empty());
  }
  testproc::Outcome outcome = inputsynth->finish();
  EXPECT_EQ(outcome.status, 0);
  for (const auto &row : rows) {
    for (const std::string &named : row.notTyped) {
      EXPECT_NE(outcome.err.find("no key of the layout types " + named + ": not typed"),
                std::string::npos)
          << named << " in:\n"
          << outcome.err;
    }
  }
}

TEST_F(GnomeDesktop, TextTypesNoModifierAndKeysFindTheirModifiersAfterIt) {
  auto inputsynth = start();
  auto seen = seenAfter(*inputsynth,
                        "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"txt\",\"s\":\"ab~\"}\n"
                        "{\"t\":\"md\",\"x\":5,\"y\":5}\n{\"t\":\"mu\"}\n"
                        "{\"t\":\"txt\",\"s\":\"c\"}\n{\"t\":\"wh\",\"dy\":-30}\n" +
                            keyLines(0) + "{\"t\":\"ku\",\"k\":56}\n{\"t\":\"txt\",\"s\":\"z\"}\n" +
                            keyLines(0));
  EXPECT_EQ(observer_->text(), "ab~cAza");
  // The held Shift is back for the click, the scroll and the key after each text.
  auto buttons = only(seen, Seen::button);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0].shift);
  auto scrolls = only(seen, Seen::scroll);
  ASSERT_FALSE(scrolls.empty());
  EXPECT_TRUE(scrolls[0].shift);
  EXPECT_TRUE(observer_->keysHeld().empty());
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, CapsLockStaysLockedForKeysAndLeavesTextAlone) {
  auto inputsynth = start();
  seenAfter(*inputsynth, keyLines(57) + keyLines(0) + "{\"t\":\"txt\",\"s\":\"bC\"}\n" +
                             keyLines(0) + keyLines(57) + keyLines(0));
  EXPECT_EQ(observer_->text(), "AbCAa");
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, ScrollPixelsArriveAsWheelClicksWithTheCarry) {
  // 15 pixels a click. Mac signs: positive scrolls up and left; GTK's deltas are
  // positive down and right, one unit a click.
  const struct {
    const char *line;
    double dx, dy;
  } rows[] = {
      {R"({"t":"wh","dy":30})", 0, -2},
      {R"({"t":"wh","dy":-7})", 0, 0},
      {R"({"t":"wh","dy":-8})", 0, 1},  // with the 7 carried: one click
      {R"({"t":"wh","dx":45})", -3, 0},
      {R"({"t":"wh","dx":-15,"dy":15})", 1, -1},
      {R"({"t":"wh","dx":0.9,"dy":0})", 0, 0},  // fractions are dropped
  };
  auto inputsynth = start();
  EXPECT_EQ(send(*inputsynth, R"({"t":"mv","x":600,"y":300})"
                              "\n"),
            kTrusted);
  observer_->take();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.line);
    double dx = 0, dy = 0;
    // GTK reads each click twice: by its direction, and as smooth deltas.
    for (const Seen &s : only(seenAfter(*inputsynth, std::string(row.line) + "\n"), Seen::scroll)) {
      if (s.direction == "smooth") {
        dx += s.dx;
        dy += s.dy;
      }
    }
    EXPECT_EQ(dx, row.dx);
    EXPECT_EQ(dy, row.dy);
  }
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, NothingStaysHeldWhateverTheEnd) {
  enum class Ending { resetCommand, endOfInput, terminationSignal };
  for (Ending ending : {Ending::resetCommand, Ending::endOfInput, Ending::terminationSignal}) {
    SCOPED_TRACE(static_cast<int>(ending));
    auto inputsynth = start();
    EXPECT_EQ(send(*inputsynth,
                   "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"kd\",\"k\":0}\n{\"t\":\"kd\",\"k\":55}\n"
                   "{\"t\":\"md\",\"x\":50,\"y\":60,\"b\":0}\n{\"t\":\"md\",\"b\":1}\n"),
              kTrusted);
    observer_->take();
    EXPECT_EQ(observer_->keysHeld(), (std::set<uint32_t>{KEY_LEFTSHIFT, KEY_A, KEY_LEFTMETA}));
    EXPECT_EQ(observer_->buttonsHeld(), (std::set<uint32_t>{BTN_LEFT, BTN_RIGHT}));

    if (ending == Ending::resetCommand) {
      EXPECT_EQ(send(*inputsynth, "{\"t\":\"reset\"}\n"), kTrusted);
      observer_->take();
      EXPECT_TRUE(observer_->keysHeld().empty());
      EXPECT_TRUE(observer_->buttonsHeld().empty());
      expectCleanExit(*inputsynth);
    } else if (ending == Ending::endOfInput) {
      expectCleanExit(*inputsynth);
    } else {
      inputsynth->signal(SIGTERM);
      testproc::Outcome outcome = inputsynth->finish();
      EXPECT_FALSE(outcome.exited);
      EXPECT_EQ(outcome.status, SIGTERM);
      EXPECT_EQ(outcome.err, "");
    }
    observer_->take();
    EXPECT_TRUE(observer_->keysHeld().empty());
    EXPECT_TRUE(observer_->buttonsHeld().empty());
  }
}

// Killed, inputsynth releases nothing itself: the compositor lets go of what a closed
// connection's session held.
TEST_F(GnomeDesktop, AKilledRunLeavesNothingHeld) {
  auto inputsynth = start();
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":50,\"y\":60}\n"),
            kTrusted);
  observer_->take();
  EXPECT_EQ(observer_->keysHeld(), std::set<uint32_t>{KEY_LEFTSHIFT});
  inputsynth->signal(SIGKILL);
  inputsynth->finish();
  observer_->take();
  EXPECT_TRUE(observer_->keysHeld().empty());
  EXPECT_TRUE(observer_->buttonsHeld().empty());
}

TEST_F(GnomeDesktop, ServesOnUntrustedWhenTheCompositorGoesAway) {
  auto inputsynth = start();
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"kd\",\"k\":56}\n"), kTrusted);
  observer_.reset();
  mutter_->stopCompositor();
  EXPECT_EQ(send(*inputsynth,
                 "{\"t\":\"mv\",\"x\":1,\"y\":1}\n{\"t\":\"txt\",\"s\":\"x\"}\n"
                 "{\"t\":\"rm\",\"dx\":5}\n{\"t\":\"wh\",\"dy\":50}\n"),
            kUntrusted);
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"md\"}\n{\"t\":\"kd\",\"k\":0}\n"), kUntrusted);
  expectCleanExit(*inputsynth);
}

}  // namespace
