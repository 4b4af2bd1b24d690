// inputsynth against a private X server: what is X's own beyond the behaviour table
// (keys by their X names, monitors, the pointer moved by another client, a server gone).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "observer.h"
#include "platform/desktop/key_positions.h"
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
    if (!server_->running()) SKIP_WITHOUT_SERVER() << "X11 tests skipped: " << server_->failure();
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
    const platform::KeyPosition *key = platform::keyPosition(static_cast<CGKeyCode>(code));
    const char *name = key != nullptr ? key->xkbName : nullptr;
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
