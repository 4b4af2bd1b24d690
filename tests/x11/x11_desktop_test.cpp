// inputsynth against a private X server: what its commands do to the server's pointer
// and keyboard, as an ordinary X client sees it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../process/process.h"
#include "../process/replies.h"
#include "observer.h"
#include "platform/x11/key_names.h"
#include "xvfb.h"

// X's headers last: their macros (None) must not reach the others.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using testproc::kReady;
using testproc::kTrusted;
using testproc::kUntrusted;

using xtest::Seen;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr double kReplyLimit = 10;  // seconds
constexpr unsigned kAnyButtonMask =
    Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;


std::vector<Seen> only(const std::vector<Seen> &seen, Seen::Kind kind) {
  std::vector<Seen> kept;
  for (const Seen &s : seen) {
    if (s.kind == kind) kept.push_back(s);
  }
  return kept;
}

class X11Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<xtest::Xvfb>(kScreenWidth, kScreenHeight);
    if (!server_->running()) GTEST_SKIP() << "X11 tests skipped: " << server_->failure();
    setenv("DISPLAY", server_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");  // inputsynth would drive a Wayland session first
    observer_ = std::make_unique<xtest::Observer>(server_->display());
    ASSERT_TRUE(observer_->connected());
  }

  // inputsynth on the private display, past its ready line.
  std::unique_ptr<testproc::Process> start() {
    auto process = std::make_unique<testproc::Process>(std::vector<std::string>{INPUTSYNTH_PATH});
    bool ok = false;
    EXPECT_EQ(process->readLine(kReplyLimit, ok), kReady);
    return process;
  }

  // Writes the lines and a "chk", and returns its reply: inputsynth answers a "chk"
  // only once the server has taken everything before it.
  std::string send(testproc::Process &process, const std::string &lines) {
    process.write(lines + "{\"t\":\"chk\"}\n");
    bool ok = false;
    std::string reply = process.readLine(kReplyLimit, ok);
    EXPECT_TRUE(ok) << "no reply to chk";
    return reply;
  }

  // Sends the lines and returns what the observer saw of them.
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

  std::unique_ptr<xtest::Xvfb> server_;
  std::unique_ptr<xtest::Observer> observer_;
};

TEST_F(X11Desktop, MoveLandsWhereAsked) {
  struct Case {
    const char *line;
    int x, y;
  } cases[] = {
      {R"({"t":"mv","x":300,"y":200})", 300, 200},
      {R"({"t":"mv","x":10.4,"y":20.6})", 10, 21},  // to the nearest pixel
      {R"({"t":"mv","x":0,"y":0})", 0, 0},
      // The server keeps the pointer on its screen.
      {R"({"t":"mv","x":5000,"y":-50})", kScreenWidth - 1, 0},
  };
  auto inputsynth = start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    auto seen = seenAfter(*inputsynth, std::string(c.line) + "\n");
    xtest::PointerState pointer = observer_->pointer();
    EXPECT_EQ(pointer.x, c.x);
    EXPECT_EQ(pointer.y, c.y);
    EXPECT_FALSE(only(seen, Seen::rawMotion).empty());
  }
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, DragMovesWithTheLeftButtonHeld) {
  auto inputsynth = start();
  auto seen = seenAfter(*inputsynth,
                        "{\"t\":\"md\",\"x\":100,\"y\":100,\"b\":0}\n"
                        "{\"t\":\"mv\",\"x\":150,\"y\":120}\n"
                        "{\"t\":\"mv\",\"x\":200,\"y\":140}\n");
  auto buttons = only(seen, Seen::button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(buttons[0].press);
  EXPECT_EQ(buttons[0].detail, 1u);
  EXPECT_EQ(buttons[0].x, 100);
  EXPECT_EQ(buttons[0].y, 100);
  auto motions = only(seen, Seen::motion);
  ASSERT_FALSE(motions.empty());
  EXPECT_EQ(motions.back().x, 200);
  EXPECT_EQ(motions.back().y, 140);
  EXPECT_TRUE(motions.back().state & Button1Mask);
  EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, unsigned{Button1Mask});

  seen = seenAfter(*inputsynth, "{\"t\":\"mu\",\"b\":0}\n");
  buttons = only(seen, Seen::button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_FALSE(buttons[0].press);
  EXPECT_EQ(buttons[0].x, 200);
  EXPECT_EQ(buttons[0].y, 140);
  EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, 0u);
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, DoubleClickArrivesAsTwoPressesInPlace) {
  auto inputsynth = start();
  auto seen = seenAfter(*inputsynth,
                        "{\"t\":\"md\",\"x\":400,\"y\":300}\n{\"t\":\"mu\",\"x\":400,\"y\":300}\n"
                        "{\"t\":\"md\",\"x\":400,\"y\":300}\n{\"t\":\"mu\",\"x\":400,\"y\":300}\n");
  auto buttons = only(seen, Seen::button);
  ASSERT_EQ(buttons.size(), 4u);
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].press, i % 2 == 0) << i;
    EXPECT_EQ(buttons[i].detail, 1u);
    EXPECT_EQ(buttons[i].x, 400);
    EXPECT_EQ(buttons[i].y, 300);
  }
  // X clients count clicks themselves, from presses close in time with no motion
  // between them: the pointer moves once, before the first press.
  size_t firstPress = 0;
  while (seen[firstPress].kind != Seen::button) ++firstPress;
  EXPECT_TRUE(only(std::vector<Seen>(seen.begin() + static_cast<long>(firstPress), seen.end()),
                   Seen::motion)
                  .empty());
  EXPECT_LT(buttons[2].time - buttons[0].time, 500u);
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, ButtonIndicesPressTheirXButtons) {
  struct Case {
    int index;
    unsigned xButton;
  } cases[] = {{0, 1}, {1, 3}, {2, 2}, {7, 1}, {-3, 1}};
  auto inputsynth = start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    std::string b = std::to_string(c.index);
    auto seen =
        seenAfter(*inputsynth, "{\"t\":\"md\",\"b\":" + b + "}\n{\"t\":\"mu\",\"b\":" + b + "}\n");
    auto buttons = only(seen, Seen::rawButton);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0].press);
    EXPECT_FALSE(buttons[1].press);
    EXPECT_EQ(buttons[0].detail, c.xButton);
    EXPECT_EQ(buttons[1].detail, c.xButton);
  }
  expectCleanExit(*inputsynth);
}

// Between commands the pointer may be moved by someone else: a press without a point
// is where the pointer is now, and one with a point goes there even if inputsynth
// last found the pointer at that very point.
TEST_F(X11Desktop, PressesFindThePointerThatAnotherClientMoved) {
  struct Step {
    int warpX, warpY;  // where another client puts the pointer first; -1: nowhere
    const char *line;
    bool press;
    int x, y;    // where the press or release must land
    bool moves;  // whether inputsynth must move the pointer for it
  } steps[] = {
      {100, 100, R"({"t":"md","b":0})", true, 100, 100, false},
      {300, 200, R"({"t":"mu","b":0})", false, 300, 200, false},
      {500, 400, R"({"t":"md","b":0})", true, 500, 400, false},
      // inputsynth last read 500,400; the pointer is elsewhere now.
      {700, 600, R"({"t":"mu","x":500,"y":400,"b":0})", false, 500, 400, true},
      {-1, -1, R"({"t":"md","x":500,"y":400,"b":0})", true, 500, 400, false},
      {20, 30, R"({"t":"mu","b":0})", false, 20, 30, false},
  };
  auto inputsynth = start();
  for (const Step &step : steps) {
    SCOPED_TRACE(step.line);
    if (step.warpX >= 0) observer_->warp(step.warpX, step.warpY);
    auto seen = seenAfter(*inputsynth, std::string(step.line) + "\n");
    auto buttons = only(seen, Seen::button);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].press, step.press);
    EXPECT_EQ(buttons[0].x, step.x);
    EXPECT_EQ(buttons[0].y, step.y);
    EXPECT_EQ(only(seen, Seen::rawMotion).empty(), !step.moves);
  }
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, HeldModifierShowsInTheButtonEventState) {
  struct Case {
    int key;
    unsigned mask;
  } cases[] = {
      {56, ShiftMask},   {60, ShiftMask},    // Shift, right Shift
      {59, ControlMask}, {62, ControlMask},  // Control, right Control
      {58, Mod1Mask},    {61, Mod1Mask},     // Option is Alt
      {55, Mod4Mask},    {54, Mod4Mask},     // Command is Super
  };
  auto inputsynth = start();
  for (const Case &c : cases) {
    std::string k = std::to_string(c.key);
    SCOPED_TRACE(k);
    auto seen = seenAfter(*inputsynth, "{\"t\":\"kd\",\"k\":" + k +
                                           "}\n{\"t\":\"md\",\"x\":50,\"y\":50}\n"
                                           "{\"t\":\"mu\",\"x\":50,\"y\":50}\n");
    auto buttons = only(seen, Seen::button);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].state & 0xff, c.mask);

    seen = seenAfter(*inputsynth, "{\"t\":\"ku\",\"k\":" + k +
                                      "}\n{\"t\":\"md\",\"x\":50,\"y\":50}\n"
                                      "{\"t\":\"mu\",\"x\":50,\"y\":50}\n");
    buttons = only(seen, Seen::button);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].state & 0xff, 0u) << "released";
  }
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, VirtualKeyCodesPressTheKeyInTheSamePlace) {
  struct Case {
    int code;
    const char *name;      // the XKB name of the key that must be pressed
    unsigned long keysym;  // what the server's US keymap has on it; 0: not checked
  } cases[] = {
      {0x00, "AC01", XK_a},
      {0x06, "AB01", XK_z},
      {0x0C, "AD01", XK_q},
      {0x12, "AE01", XK_1},
      {0x1D, "AE10", XK_0},
      {0x1B, "AE11", XK_minus},
      {0x32, "TLDE", XK_grave},
      {0x2A, "BKSL", XK_backslash},
      {0x2C, "AB10", XK_slash},
      {0x24, "RTRN", XK_Return},
      {0x30, "TAB", XK_Tab},
      {0x31, "SPCE", XK_space},
      {0x33, "BKSP", XK_BackSpace},
      {0x75, "DELE", XK_Delete},
      {0x35, "ESC", XK_Escape},
      {0x7A, "FK01", XK_F1},
      {0x6F, "FK12", XK_F12},
      {0x69, "FK13", 0},
      {0x5A, "FK20", 0},
      {0x7E, "UP", XK_Up},
      {0x7B, "LEFT", XK_Left},
      {0x73, "HOME", XK_Home},
      {0x79, "PGDN", XK_Next},
      {0x52, "KP0", 0},
      {0x4C, "KPEN", XK_KP_Enter},
      {0x39, "CAPS", XK_Caps_Lock},
      {0x37, "LWIN", XK_Super_L},
      {0x3A, "LALT", XK_Alt_L},
      {0x3E, "RCTL", XK_Control_R},
  };
  auto inputsynth = start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    unsigned keycode = observer_->keycodeNamed(c.name);
    ASSERT_NE(keycode, 0u);
    std::string k = std::to_string(c.code);
    auto keys = only(
        seenAfter(*inputsynth, "{\"t\":\"kd\",\"k\":" + k + "}\n{\"t\":\"ku\",\"k\":" + k + "}\n"),
        Seen::key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0].press);
    EXPECT_FALSE(keys[1].press);
    EXPECT_EQ(keys[0].detail, keycode);
    EXPECT_EQ(keys[1].detail, keycode);
    if (c.keysym != 0) {
      EXPECT_EQ(keys[0].keysym, c.keysym);
    }
  }
  // Fn, the ISO section key and codes no keyboard has: X has no key for them.
  for (int code : {0x3F, 0x0A, 0x7F, 300}) {
    std::string k = std::to_string(code);
    auto seen =
        seenAfter(*inputsynth, "{\"t\":\"kd\",\"k\":" + k + "}\n{\"t\":\"ku\",\"k\":" + k + "}\n");
    EXPECT_TRUE(only(seen, Seen::rawKey).empty()) << code;
  }
  expectCleanExit(*inputsynth);
}

// Every macOS code of the key table finds its key on the server, each a key of its own.
TEST_F(X11Desktop, EveryKeyOfTheTableIsOnTheServer) {
  auto inputsynth = start();
  std::set<std::string> names;
  for (int code = 0; code < 128; ++code) {
    const char *name = platform::x11::xkbKeyName(static_cast<CGKeyCode>(code));
    SCOPED_TRACE(std::to_string(code) + " " + (name != nullptr ? name : "(none)"));
    std::string k = std::to_string(code);
    auto keys = only(
        seenAfter(*inputsynth, "{\"t\":\"kd\",\"k\":" + k + "}\n{\"t\":\"ku\",\"k\":" + k + "}\n"),
        Seen::rawKey);
    if (name == nullptr) {
      EXPECT_TRUE(keys.empty());
      continue;
    }
    EXPECT_TRUE(names.insert(name).second) << "a second code for the same key";
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].detail, observer_->keycodeNamed(name));
  }
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, TextArrivesAsTypedThroughTheInputMethod) {
  std::vector<unsigned long> keymapBefore = observer_->keymap();
  auto inputsynth = start();
  struct Case {
    const char *lines;
    const char *text;
  } cases[] = {
      {R"({"t":"txt","s":"h\u00e9llo \u0436\u0443\u043a \u20ac\ud83d\ude00"})", "héllo жук €😀"},
      // 19 units and an emoji: its surrogate pair is split between two chunks.
      {R"({"t":"txt","s":"aaaaaaaaaaaaaaaaaaa\ud83d\ude00b"})", "aaaaaaaaaaaaaaaaaaa😀b"},
      // Text is typed as it is, whatever modifiers are held.
      {"{\"t\":\"kd\",\"k\":56}\n{\"t\":\"txt\",\"s\":\"\u00e9x\"}\n{\"t\":\"ku\",\"k\":56}", "éx"},
      {R"({"t":"txt","s":""})", ""},
      // Line breaks type Return (which reads as CR), tabs Tab; other control
      // characters nothing.
      {R"({"t":"txt","s":"a\tb\n\u0001c\r"})", "a\tb\rc\r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    size_t before = observer_->text().size();
    seenAfter(*inputsynth, std::string(c.lines) + "\n");
    EXPECT_EQ(observer_->text().substr(before), c.text);
  }
  EXPECT_TRUE(observer_->keysDown().empty());
  expectCleanExit(*inputsynth);
  // The keycodes lent to the text carry nothing again once inputsynth is gone.
  EXPECT_EQ(observer_->keymap(), keymapBefore);
}

TEST_F(X11Desktop, ScrollPixelsBecomeWheelClicksWithTheRestCarried) {
  struct Step {
    const char *line;
    std::map<unsigned, int> clicks;  // X button: presses
  } steps[] = {
      {R"({"t":"wh","dy":120})", {{4, 2}}},  // positive scrolls up; 20 carried
      {R"({"t":"wh","dy":30})", {{4, 1}}},   // 20 + 30
      {R"({"t":"wh","dy":-49})", {}},        // carries -49
      {R"({"t":"wh","dy":-1})", {{5, 1}}},   // down
      {R"({"t":"wh","dx":60})", {{6, 1}}},   // positive scrolls left; 10 carried
      {R"({"t":"wh","dx":-70})", {{7, 1}}},  // right; -10 carried
      {R"({"t":"wh","dx":-40,"dy":-150})", {{5, 3}, {7, 1}}},
      {R"({"t":"wh","dx":0.9,"dy":49.9})", {}},  // fractions are dropped
  };
  auto inputsynth = start();
  for (const Step &step : steps) {
    SCOPED_TRACE(step.line);
    std::map<unsigned, int> presses;
    int releases = 0;
    for (const Seen &s :
         only(seenAfter(*inputsynth, std::string(step.line) + "\n"), Seen::button)) {
      if (s.press) ++presses[s.detail];
      if (!s.press) ++releases;
    }
    EXPECT_EQ(presses, step.clicks);
    int total = 0;
    for (auto &[button, count] : presses) total += count;
    EXPECT_EQ(releases, total);
  }
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, RelativeMoveIsClampedToTheUnionOfTheMonitors) {
  struct Step {
    const char *line;
    int x, y;
  };
  auto check = [&](testproc::Process &inputsynth, const std::vector<Step> &steps) {
    for (const Step &step : steps) {
      SCOPED_TRACE(step.line);
      EXPECT_EQ(send(inputsynth, std::string(step.line) + "\n"), kTrusted);
      EXPECT_EQ(observer_->pointer().x, step.x);
      EXPECT_EQ(observer_->pointer().y, step.y);
    }
  };
  auto inputsynth = start();
  check(*inputsynth, {
                         {R"({"t":"mv","x":100,"y":100})", 100, 100},
                         {R"({"t":"rm","dx":5000,"dy":5000})", kScreenWidth - 1, kScreenHeight - 1},
                     });
  // Two monitors side by side; the point at the far corner of their union lies on
  // neither, and is reached all the same.
  observer_->setMonitors({{0, 0, 800, 600}, {800, 0, 320, 240}});
  check(*inputsynth, {
                         {R"({"t":"rm","dx":0,"dy":0})", 1119, 599},
                         {R"({"t":"rm","dx":-30.5,"dy":-0.4})", 1089, 599},
                         {R"({"t":"rm","dx":-5000,"dy":-5000})", 0, 0},
                         {R"({"t":"rm","dx":5000,"dy":5000})", 1119, 599},
                     });
  expectCleanExit(*inputsynth);
}

TEST_F(X11Desktop, NothingStaysHeldWhateverTheEnd) {
  enum class Ending { resetCommand, endOfInput, terminationSignal };
  for (Ending ending : {Ending::resetCommand, Ending::endOfInput, Ending::terminationSignal}) {
    SCOPED_TRACE(static_cast<int>(ending));
    std::vector<unsigned long> keymapBefore = observer_->keymap();
    auto inputsynth = start();
    EXPECT_EQ(send(*inputsynth,
                   "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"kd\",\"k\":0}\n{\"t\":\"kd\",\"k\":55}\n"
                   "{\"t\":\"md\",\"x\":50,\"y\":60,\"b\":0}\n{\"t\":\"md\",\"b\":1}\n"
                   "{\"t\":\"txt\",\"s\":\"\u00e9\"}\n"),
              kTrusted);
    EXPECT_NE(observer_->keymap(), keymapBefore) << "a keycode lent to the text";
    std::vector<unsigned> held{observer_->keycodeNamed("AC01"), observer_->keycodeNamed("LFSH"),
                               observer_->keycodeNamed("LWIN")};
    std::sort(held.begin(), held.end());
    EXPECT_EQ(observer_->keysDown(), held);
    EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, unsigned{Button1Mask | Button3Mask});

    if (ending == Ending::resetCommand) {
      EXPECT_EQ(send(*inputsynth, "{\"t\":\"reset\"}\n"), kTrusted);
      EXPECT_TRUE(observer_->keysDown().empty());
      EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, 0u);
      expectCleanExit(*inputsynth);
    } else if (ending == Ending::endOfInput) {
      expectCleanExit(*inputsynth);
    } else {
      inputsynth->signal(SIGTERM);
      // Its input stays open until the release shows, so the signal alone ends it.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!observer_->keysDown().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      testproc::Outcome outcome = inputsynth->finish();
      EXPECT_FALSE(outcome.exited);
      EXPECT_EQ(outcome.status, SIGTERM);
      EXPECT_EQ(outcome.err, "");
    }
    EXPECT_TRUE(observer_->keysDown().empty());
    EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, 0u);
    EXPECT_EQ(observer_->keymap(), keymapBefore) << "the lent keycode given back";
    observer_->take();
  }
}

TEST_F(X11Desktop, ServesOnUntrustedWhenTheServerGoesAway) {
  auto inputsynth = start();
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"kd\",\"k\":56}\n"), kTrusted);
  observer_.reset();
  server_->stop();
  EXPECT_EQ(send(*inputsynth,
                 "{\"t\":\"mv\",\"x\":1,\"y\":1}\n{\"t\":\"txt\",\"s\":\"x\"}\n"
                 "{\"t\":\"rm\",\"dx\":5}\n"),
            kUntrusted);
  EXPECT_EQ(send(*inputsynth, "{\"t\":\"md\"}\n"), kUntrusted);
  expectCleanExit(*inputsynth);
}

// No X server at all: the same protocol, untrusted, with the events going nowhere.
TEST(X11NoDisplay, ServesUntrusted) {
  setenv("DISPLAY", ":65534", 1);
  unsetenv("WAYLAND_DISPLAY");
  testproc::Outcome outcome =
      testproc::run({INPUTSYNTH_PATH},
                    "{\"t\":\"mv\",\"x\":5,\"y\":5}\n{\"t\":\"kd\",\"k\":56}\n"
                    "{\"t\":\"txt\",\"s\":\"a\"}\n{\"t\":\"rm\",\"dx\":3}\n"
                    "{\"t\":\"wh\",\"dy\":100}\n{\"t\":\"chk\"}\n");
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, testproc::kReadyUntrusted + "\n" + kUntrusted + "\n");
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
