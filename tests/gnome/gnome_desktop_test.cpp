// inputsynth against a private headless GNOME compositor with two monitors: what its
// commands do there beyond the behaviour of every desktop (behaviour_test.cpp), as an
// ordinary GTK client sees it: the layout's keys and text, and the session's end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../desktop/evdev_keys.h"
#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "display_config.h"
#include "json/writer.h"
#include "mutter.h"
#include "observer.h"
#include "platform/desktop/evdev_codes.h"
#include "settle.h"

namespace {

using gnometest::Seen;

constexpr double kReplyLimit = 10;   // seconds
constexpr double kSeenLimit = 10;    // seconds
constexpr double kSettleLimit = 10;  // seconds, a monitor
// Two monitors side by side, the second one lower: the layout is 2304 x 800, and its
// lower right corner lies on neither.
const std::vector<gnometest::MonitorSize> kMonitors{{1280, 800}, {1024, 768}};

using testproc::kReady;
using testproc::kTrusted;
using testproc::kUntrusted;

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
    if (!mutter_->running()) SKIP_WITHOUT_SERVER() << "GNOME tests skipped: " << mutter_->failure();
    mutter_->enterSession();
    observer_ = std::make_unique<gnometest::Observer>(INPUTSYNTH_GNOME_OBSERVER);
    ASSERT_TRUE(observer_->ready()) << "the observer's windows are not up";
  }

  // inputsynth on the private compositor, past its ready line, with the observer's
  // windows in place and one holding the keyboard: a window has it only once a keyboard exists, and
  // the session's is the only one.
  std::unique_ptr<testproc::Process> start(std::vector<std::string> options = {}) {
    std::vector<std::string> argv{INPUTSYNTH_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    auto process = std::make_unique<testproc::Process>(argv);
    bool ok = false;
    EXPECT_EQ(process->readLine(kReplyLimit, ok), kReady);
    double x = 0, y = 0;
    EXPECT_EQ(gnometest::settle(*observer_, *process, kMonitors, kSettleLimit, x, y), "");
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

  // The same, taken until `done` holds of what came or the limit passes: a busy
  // compositor hands the events on well after its answer.
  std::vector<Seen> seenUntil(testproc::Process &process, const std::string &lines,
                              const std::function<bool(const std::vector<Seen> &)> &done) {
    std::vector<Seen> seen = seenAfter(process, lines);
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSeenLimit);
    while (!done(seen) && std::chrono::steady_clock::now() < limit) {
      std::vector<Seen> more = observer_->take();
      seen.insert(seen.end(), more.begin(), more.end());
    }
    return seen;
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

// A point beyond the layout is kept on the nearest monitor: below the lower one, on
// neither, that is the nearest pixel of the second.
TEST_F(GnomeDesktop, MovesLandOnTheMonitors) {
  auto inputsynth = start();
  // Motions of the settling moves may come first.
  auto seen = seenUntil(*inputsynth, "{\"t\":\"mv\",\"x\":2000,\"y\":790}\n",
                        [](const std::vector<Seen> &arrived) {
                          const Seen *last = lastPosition(arrived);
                          return last != nullptr && last->x > 1999;
                        });
  const Seen *last = lastPosition(seen);
  ASSERT_NE(last, nullptr);
  EXPECT_NEAR(last->x, 2000, 1.0 / 256);
  EXPECT_NEAR(last->y, 768 - 1.0 / 256, 1.0 / 256);
  expectCleanExit(*inputsynth);
}

TEST_F(GnomeDesktop, VirtualKeyCodesPressTheKeyInTheSamePlace) {
  auto inputsynth = start();
  for (const auto &row : desktoptest::kKeysInPlace) {
    SCOPED_TRACE(row.mac);
    auto keys = only(
        seenUntil(*inputsynth, keyLines(row.mac),
                  [](const std::vector<Seen> &got) { return only(got, Seen::key).size() >= 2; }),
        Seen::key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0].press);
    EXPECT_FALSE(keys[1].press);
    EXPECT_EQ(keys[0].code, row.evdev);
    EXPECT_EQ(keys[0].keyval, row.keysym);
  }
  expectCleanExit(*inputsynth);
}

// A second inputsynth starting while a window has the keyboard: what its start-up
// makes of the session's keyboard reaches that window as no modifier and no character
// (a lone Shift tap switches the mode of common input-method engines).
TEST_F(GnomeDesktop, StartUpSendsNoModifierAndNoCharacter) {
  auto first = start();
  std::vector<std::string> argv{INPUTSYNTH_PATH};
  testproc::Process second(argv);
  bool ok = false;
  ASSERT_EQ(second.readLine(kReplyLimit, ok), kReady);
  EXPECT_EQ(send(second, ""), kTrusted);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const Seen &key : only(observer_->take(), Seen::key)) {
    SCOPED_TRACE("key " + std::to_string(key.code));
    EXPECT_TRUE(key.keyval == 0 || key.keyval == 0xffffff) << "keysym " << key.keyval;
    EXPECT_EQ(key.text, "");
  }
  expectCleanExit(second);
  expectCleanExit(*first);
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
  // Taken until the clicks and a scroll have come: they may come well after the text.
  auto seen = seenUntil(
      *inputsynth,
      "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"txt\",\"s\":\"ab~\"}\n"
      "{\"t\":\"md\",\"x\":5,\"y\":5}\n{\"t\":\"mu\"}\n"
      "{\"t\":\"txt\",\"s\":\"c\"}\n{\"t\":\"wh\",\"dy\":-30}\n" +
          keyLines(0) + "{\"t\":\"ku\",\"k\":56}\n{\"t\":\"txt\",\"s\":\"z\"}\n" + keyLines(0),
      [](const std::vector<Seen> &got) {
        return only(got, Seen::button).size() >= 2 && !only(got, Seen::scroll).empty();
      });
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
  seenUntil(*inputsynth,
            keyLines(57) + keyLines(0) + "{\"t\":\"txt\",\"s\":\"bC\"}\n" + keyLines(0) +
                keyLines(57) + keyLines(0),
            [&](const std::vector<Seen> &) { return observer_->text().size() >= 5; });
  EXPECT_EQ(observer_->text(), "AbCAa");
  expectCleanExit(*inputsynth);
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

// The compositor killed in the middle of a long text: the rest goes nowhere, and --log
// says that the session ended and how much of the text was not typed.
TEST_F(GnomeDesktop, LogSaysWhenTheCompositorGoesAwayDuringAText) {
  auto inputsynth = start({"--log"});
  // 1,000 characters take the pace some 4 s.
  inputsynth->write("{\"t\":\"txt\",\"s\":" + jsonString(std::string(1000, 'x')) + "}\n");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  observer_.reset();
  mutter_->stopCompositor();
  EXPECT_EQ(send(*inputsynth, ""), kUntrusted);
  testproc::Outcome outcome = inputsynth->finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.err.find("the GNOME remote-desktop session ended during a text"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("characters of the text not typed"), std::string::npos) << outcome.err;
}

// A session bus that is named and cannot be reached is named in the log; the other
// desktops are tried then.
TEST(GnomeLog, NamesASessionBusThatFails) {
  std::string dir = std::string(INPUTSYNTH_GNOME_RUNTIME_ROOT);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/no-such-bus").c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  testproc::Process inputsynth({INPUTSYNTH_PATH, "--log"});
  bool ok = false;
  inputsynth.readLine(kReplyLimit, ok);
  testproc::Outcome outcome = inputsynth.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.err.find("no GNOME desktop: the session bus unix:path=" + dir +
                             "/no-such-bus cannot be reached"),
            std::string::npos)
      << outcome.err;
}

// The second monitor moved below the first while inputsynth runs. GNOME 43 ends the
// session's monitor streams, and the session with them; inputsynth makes a new one
// for the new layout, with the Shift and the button that it holds held again, and the
// Caps Lock that it locked still locked (the seat keeps the lock). GNOME 48 ends the
// moved monitor's stream alone and keeps the session, and what it holds: inputsynth
// records a new stream for that monitor.
TEST_F(GnomeDesktop, FollowsAMonitorThatMovesWhileItRuns) {
  // The layout: (0, 0, 1280, 800) and (200, 800, 1024, 768), 1280 x 1568 in all.
  constexpr double kInside = 1.0 / 256;
  auto inputsynth = start();
  EXPECT_EQ(send(*inputsynth, keyLines(57) + "{\"t\":\"kd\",\"k\":56}\n" +
                                  "{\"t\":\"md\",\"x\":100,\"y\":100}\n"),
            kTrusted);
  observer_->take();
  std::string why;
  ASSERT_TRUE(gnometest::moveMonitor(mutter_->busAddress(), 1, 200, 800, why)) << why;
  std::vector<Seen> buttons;
  if (gnometest::mutterMajorVersion() < 48) {
    // The compositor lets go of the button with the old session; the new one presses
    // it again, which the client is not told, but a release is taken from it, not
    // refused.
    buttons = only(
        seenUntil(*inputsynth, "",
                  [](const std::vector<Seen> &got) { return !only(got, Seen::button).empty(); }),
        Seen::button);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_FALSE(buttons[0].press);
  }
  // The button's one release, where it was pressed.
  std::vector<Seen> released =
      seenUntil(*inputsynth, "{\"t\":\"mu\"}\n",
                [](const std::vector<Seen> &got) { return !only(got, Seen::button).empty(); });
  if (gnometest::mutterMajorVersion() >= 48) {
    // The session kept, so were its Shift and its button: neither let go nor pressed again.
    EXPECT_TRUE(only(released, Seen::key).empty());
  }
  buttons = only(released, Seen::button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_FALSE(buttons[0].press);
  EXPECT_NEAR(buttons[0].x, 100, kInside);
  EXPECT_NEAR(buttons[0].y, 100, kInside);
  // The observer reads its windows' places as it starts: a new one for the new layout.
  observer_ = std::make_unique<gnometest::Observer>(INPUTSYNTH_GNOME_OBSERVER);
  ASSERT_TRUE(observer_->ready()) << "the observer's windows are not up";
  const std::vector<gnometest::Placed> moved{{0, 0, 1280, 800}, {200, 800, 1024, 768}};
  double settledX = 0, settledY = 0;
  EXPECT_EQ(gnometest::settle(*observer_, *inputsynth, moved, kSettleLimit, settledX, settledY),
            "");
  EXPECT_TRUE(observer_->focused(kReplyLimit)) << "no window has the keyboard";
  observer_->take();
  auto at = [](double x, double y) {
    return [x, y](const std::vector<Seen> &arrived) {
      const Seen *last = lastPosition(arrived);
      return last != nullptr && std::abs(last->x - x) <= kInside &&
             std::abs(last->y - y) <= kInside;
    };
  };
  const struct {
    const char *name;
    std::string lines;
    double x, y;
  } rows[] = {
      // Under the old layout the nearest point of the first monitor, (700, 800 - 1/256).
      {"a move onto the new place", "{\"t\":\"mv\",\"x\":700,\"y\":1200}\n", 700, 1200},
      // Clamped to the new layout's (1279, 1567), then kept on the second monitor; under
      // the old one (2303, 799), kept at (2304 - 1/256, 768 - 1/256).
      {"a relative move beyond the corner", "{\"t\":\"rm\",\"dx\":5000,\"dy\":5000}\n",
       1224 - kInside, 1567},
      // From where the last one put the pointer, (1279, 1567), onto the second monitor.
      {"a relative move from there", "{\"t\":\"rm\",\"dx\":-1000,\"dy\":-200}\n", 279, 1367},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    auto seen = seenUntil(*inputsynth, row.lines, at(row.x, row.y));
    const Seen *last = lastPosition(seen);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->x, row.x, kInside);
    EXPECT_NEAR(last->y, row.y, kInside);
  }
  buttons = only(
      seenUntil(*inputsynth, "{\"t\":\"md\"}\n{\"t\":\"mu\"}\n",
                [](const std::vector<Seen> &got) { return only(got, Seen::button).size() >= 2; }),
      Seen::button);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0].shift);
  EXPECT_NEAR(buttons[0].x, 279, kInside);
  EXPECT_NEAR(buttons[0].y, 1367, kInside);
  seenUntil(*inputsynth,
            "{\"t\":\"ku\",\"k\":56}\n" + keyLines(0) + "{\"t\":\"txt\",\"s\":\"b\"}\n",
            [&](const std::vector<Seen> &) { return observer_->text().size() >= 2; });
  EXPECT_EQ(observer_->text(), "Ab");
  EXPECT_TRUE(observer_->keysHeld().empty());
  expectCleanExit(*inputsynth);
}

// A change of the monitors in the middle of a text ends the session that types it:
// the rest of the text goes to the new one, as it is although Shift is held. Only a
// piece on its way as the session ended (20 characters at most) may be lost.
TEST_F(GnomeDesktop, TextGoesOnAcrossAMonitorThatMoves) {
  constexpr size_t kPiece = 20;
  std::string text;
  while (text.size() < 800) {
    text += "pack my box with " + std::to_string(text.size()) + " dozen liquor jugs; ";
  }
  const std::string tail = text.substr(text.size() - 100);
  auto inputsynth = start();
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"kd\",\"k\":56}\n"), kTrusted);
  observer_->take();
  inputsynth->write("{\"t\":\"txt\",\"s\":" + jsonString(text) + "}\n");
  ASSERT_TRUE(observer_->typed(200, kSeenLimit)) << "the text did not begin";
  std::string why;
  ASSERT_TRUE(gnometest::moveMonitor(mutter_->busAddress(), 1, 200, 800, why)) << why;
  ASSERT_LT(observer_->text().size(), text.size()) << "the text ended before the change";
  // The observer is read all along: one that cannot write what it sees stops reading
  // the compositor, which drops it once its socket is full.
  const std::string &got = observer_->text();
  auto arrived = [&] {
    return got.size() >= tail.size() &&
           got.compare(got.size() - tail.size(), tail.size(), tail) == 0;
  };
  auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSeenLimit);
  while (!arrived() && std::chrono::steady_clock::now() < limit) observer_->take();
  EXPECT_EQ(send(*inputsynth, ""), kTrusted);
  // What came is the text with one gap at most, of a piece at most.
  ASSERT_TRUE(arrived()) << got;
  ASSERT_LE(got.size(), text.size()) << got;
  size_t same = 0;
  while (same < got.size() && got[same] == text[same]) ++same;
  size_t rest = got.size() - same;
  EXPECT_EQ(got.substr(same), text.substr(text.size() - rest)) << got;
  EXPECT_LE(text.size() - got.size(), kPiece) << got;
  EXPECT_EQ(observer_->keysHeld(), std::set<uint32_t>{KEY_LEFTSHIFT});
  expectCleanExit(*inputsynth);
}

// A compositor that answers a "chk" too late (paused past sd-bus's limit, here 2 s
// through its own SYSTEMD_BUS_TIMEOUT) is slow, not gone: that "chk" answers false,
// and once it runs again the session serves as before, a "reset" releasing the Shift
// held from before the pause.
TEST_F(GnomeDesktop, ACompositorThatAnswersLateKeepsTheSession) {
  setenv("SYSTEMD_BUS_TIMEOUT", "2", 1);
  auto inputsynth = start();
  unsetenv("SYSTEMD_BUS_TIMEOUT");
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"kd\",\"k\":56}\n"), kTrusted);
  observer_->take();
  EXPECT_EQ(observer_->keysHeld(), std::set<uint32_t>{KEY_LEFTSHIFT});
  pid_t compositor = gnometest::compositorPid(mutter_->busAddress());
  ASSERT_GT(compositor, 0);
  ASSERT_EQ(kill(compositor, SIGSTOP), 0);
  std::string late = send(*inputsynth, "{\"t\":\"mv\",\"x\":10,\"y\":10}\n");
  kill(compositor, SIGCONT);
  EXPECT_EQ(late, kUntrusted);
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"reset\"}\n"), kTrusted);
  seenUntil(*inputsynth, keyLines(0), [&](const std::vector<Seen> &) {
    return observer_->keysHeld().empty() && observer_->text() == "a";
  });
  EXPECT_TRUE(observer_->keysHeld().empty());
  EXPECT_EQ(observer_->text(), "a");
  expectCleanExit(*inputsynth);
}

// A compositor paused in the middle of a text, past the bus's limit (2 s here), takes
// the whole text once it runs again: no piece is dropped for the late answer.
TEST_F(GnomeDesktop, TextToACompositorPausedPastTheLimitArrivesWhole) {
  std::string text;
  while (text.size() < 400) {
    text += "the five boxing wizards jump quickly " + std::to_string(text.size()) + "; ";
  }
  setenv("SYSTEMD_BUS_TIMEOUT", "2", 1);
  auto inputsynth = start();
  unsetenv("SYSTEMD_BUS_TIMEOUT");
  pid_t compositor = gnometest::compositorPid(mutter_->busAddress());
  ASSERT_GT(compositor, 0);
  inputsynth->write("{\"t\":\"txt\",\"s\":" + jsonString(text) + "}\n");
  ASSERT_TRUE(observer_->typed(100, kSeenLimit)) << "the text did not begin";
  ASSERT_EQ(kill(compositor, SIGSTOP), 0);
  // The pause is what is tested: long enough for a round trip of the text to run out.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  kill(compositor, SIGCONT);
  ASSERT_LT(observer_->text().size(), text.size()) << "the text ended before the pause";
  // Read all along, so that the observer keeps reading the compositor.
  auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSeenLimit);
  while (observer_->text().size() < text.size() && std::chrono::steady_clock::now() < limit) {
    observer_->take();
  }
  EXPECT_EQ(send(*inputsynth, ""), kTrusted);
  EXPECT_EQ(observer_->text(), text);
  expectCleanExit(*inputsynth);
}

}  // namespace
