// The wheel as real clients read it on the private GNOME compositor: a move, then a
// "wh" of ten steps, each step counted by the toolkit's own window (wheel_window.py),
// on Wayland and under the compositor's Xwayland. A Qt5 client under Xwayland was seen
// to lose the first scroll after a move when all its steps came in one request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "../process/server.h"
#include "mutter.h"

#ifdef INPUTSYNTH_GNOME_X_CLIENTS
#include "x_window_manager.h"
#endif

extern char **environ;

namespace {

constexpr double kReplyLimit = 10;  // seconds
// A toolkit's window under the whole load of make test once took longer than 30 s.
constexpr auto kReadyLimit = std::chrono::seconds(60);
constexpr auto kStepsLimit = std::chrono::seconds(10);

std::string firstLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string wholeFile(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string moveTo(int x, int y) {
  return "{\"t\":\"mv\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}\n";
}

// The client: "gtk" or "qt", with "_x11" under Xwayland.
class GnomeWheel : public ::testing::TestWithParam<const char *> {
 protected:
  void TearDown() override {
    if (client_ > 0) {
      kill(client_, SIGTERM);
      int status = 0;
      waitpid(client_, &status, 0);
    }
  }

  std::string client() const { return GetParam(); }
  bool underXwayland() const { return client().find("_x11") != std::string::npos; }

  pid_t client_ = -1;
};

// A move, ten steps down; again from elsewhere; then ten up: each step read.
TEST_P(GnomeWheel, EveryStepAfterAMoveReachesTheClient) {
  gnometest::Mutter mutter({{1280, 800}}, underXwayland());
  if (!mutter.running()) SKIP_WITHOUT_SERVER() << "GNOME tests skipped: " << mutter.failure();
  mutter.enterSession();
#ifdef INPUTSYNTH_GNOME_X_CLIENTS
  // A window mapped before mutter manages the X display is never made full screen.
  if (underXwayland()) {
    ASSERT_TRUE(gnometest::xWindowManagerComes(mutter.xDisplay(), kReadyLimit))
        << "no window manager on the X display";
  }
#endif
  testproc::Process inputsynth({INPUTSYNTH_PATH});
  bool ok = false;
  ASSERT_EQ(inputsynth.readLine(kReplyLimit, ok), testproc::kReady);
  std::string out = mutter.runtimeDir() + "/wheel-" + client();
  std::string ready = out + ".ready";
  std::vector<std::string> env{
      "GDK_BACKEND=" + std::string(underXwayland() ? "x11" : "wayland"),
      "QT_QPA_PLATFORM=" + std::string(underXwayland() ? "xcb" : "wayland"), "NO_AT_BRIDGE=1",
      "TMPDIR=" + mutter.runtimeDir()};
  for (char **entry = environ; *entry != nullptr; ++entry) {
    std::string_view setting(*entry);
    std::string_view name = setting.substr(0, setting.find('='));
    if (name != "GDK_BACKEND" && name != "QT_QPA_PLATFORM" && name != "TMPDIR") {
      env.emplace_back(setting);
    }
  }
  std::string toolkit = client().substr(0, client().find('_'));
  client_ = testproc::spawnLogged(
      {"/usr/bin/python3", INPUTSYNTH_WHEEL_WINDOW, "--toolkit", toolkit, "--out", out}, env,
      out + ".log");
  ASSERT_GT(client_, 0);
  // The window says when it covers the monitor and has the pointer: moves by a pixel
  // until then, each a motion.
  auto limit = std::chrono::steady_clock::now() + kReadyLimit;
  for (int round = 0; access(ready.c_str(), F_OK) != 0; ++round) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit)
        << client() << " window never got the pointer; its log: " << wholeFile(out + ".log");
    inputsynth.write(moveTo(640 + round % 2, 400) + testproc::kCheck);
    ASSERT_EQ(inputsynth.readLine(kReplyLimit, ok), testproc::kTrusted);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const struct {
    int x, y, dy;
    const char *steps;  // the window's count after it
  } scrolls[] = {
      {300, 200, -150, "10 0"},
      {900, 600, -150, "20 0"},
      {500, 500, 150, "10 0"},
  };
  std::vector<std::string> got, wanted;
  for (const auto &scroll : scrolls) {
    SCOPED_TRACE("to (" + std::to_string(scroll.x) + ", " + std::to_string(scroll.y) + ")");
    inputsynth.write(moveTo(scroll.x, scroll.y) + "{\"t\":\"wh\",\"dy\":" +
                     std::to_string(scroll.dy) + "}\n" + testproc::kCheck);
    ASSERT_EQ(inputsynth.readLine(kReplyLimit, ok), testproc::kTrusted);
    auto until = std::chrono::steady_clock::now() + kStepsLimit;
    while (firstLine(out) != scroll.steps && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Any step more or fewer would show soon after.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    got.push_back(firstLine(out));
    wanted.emplace_back(scroll.steps);
  }
  testproc::Outcome outcome = inputsynth.finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  // Under the compositor's Xwayland a toolkit that reads the wheel as XInput 2's smooth
  // scrolling loses steps whatever the requests (one a step, or all in one): GTK3 the
  // first after each move, Qt5 every one, while an Xlib window's core wheel buttons
  // get every step (GnomeXwayland.ClicksAndWheelReachAnXClientWithTheirModifiers).
  // Exactly that loss is marked as known; any other count fails.
  bool known = false;
  if (client() == "gtk_x11") {
    known = got == std::vector<std::string>{"9 0", "18 0", "9 0"};
  } else if (client() == "qt_x11") {
    // No step at all: no wheel event, or (mutter 48) some with no angle.
    known = std::all_of(got.begin(), got.end(),
                        [](const std::string &steps) { return steps.empty() || steps == "0 0"; });
  }
  if (known) {
    GTEST_SKIP() << "known: " << client() << " under Xwayland got " << got[0] << ", " << got[1]
                 << ", " << got[2] << " for 10, 20, 10 steps down";
  }
  EXPECT_EQ(got, wanted);
}

INSTANTIATE_TEST_SUITE_P(Gnome, GnomeWheel, ::testing::Values("gtk", "qt"),
                         [](const ::testing::TestParamInfo<const char *> &param) {
                           return std::string(param.param);
                         });
#ifdef INPUTSYNTH_GNOME_X_CLIENTS
INSTANTIATE_TEST_SUITE_P(GnomeXwayland, GnomeWheel, ::testing::Values("gtk_x11", "qt_x11"),
                         [](const ::testing::TestParamInfo<const char *> &param) {
                           return std::string(param.param);
                         });
#endif

}  // namespace
