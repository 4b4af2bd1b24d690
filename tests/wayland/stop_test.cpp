// inputsynth on a private headless sway, ended every way a supervisor ends it: a signal
// in the middle of long text, a compositor that stops answering, SIGKILL, standard
// descriptors closed at start, and a reader gone before "ready".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../process/child.h"
#include "../process/ending_rows.h"
#include "../process/missing_server.h"
#include "../process/replies.h"
#include "../process/wait.h"
#include "observer.h"
#include "platform/desktop/evdev_codes.h"
#include "sway.h"

namespace {

using testproc::kReady;
using testproc::kTrusted;

constexpr double kReplyLimit = 10;  // seconds
const std::vector<wltest::OutputPlace> kOutputs{{0, 0, 1024, 768}};

// Held input: Shift, and the left button at a point.
const char kHolding[] = "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":40,\"y\":30,\"b\":0}\n";

std::string typing(const std::string &text) { return "{\"t\":\"txt\",\"s\":\"" + text + "\"}\n"; }

// Mixed scripts: the keymap is switched for them as the text goes.
std::string mixedText(size_t bytes) {
  const std::string alphabet = "Grüße αβγδε жизнь שלום 東京 ";
  std::string text;
  while (text.size() < bytes) text += alphabet;
  return text;
}

class WaylandStop : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = std::make_unique<wltest::Sway>(kOutputs);
    if (!sway_->running()) SKIP_WITHOUT_SERVER() << "Wayland tests skipped: " << sway_->failure();
    sway_->enterSession();
    observer_ = std::make_unique<wltest::Observer>(sway_->runtimeDir(), sway_->socket());
    ASSERT_TRUE(observer_->ready()) << "the observer's overlays are not up";
  }
  void TearDown() override {
    if (sway_ && sway_->running()) kill(sway_->pid(), SIGCONT);
  }

  std::unique_ptr<child::Controlled> start() {
    auto process = std::make_unique<child::Controlled>(
        std::vector<std::string>{INPUTSYNTH_PATH, "--log"},
        "wayland-stop-" + std::to_string(getpid()) + "-" + std::to_string(++runs_) + ".err");
    EXPECT_EQ(process->readLine(kReplyLimit), kReady);
    EXPECT_TRUE(waitForDevices());
    return process;
  }

  // The observer takes the devices that inputsynth brought, before their first event.
  bool waitForDevices() {
    if (!testproc::waitUntil([&] { return observer_->seatHasDevices(); })) return false;
    observer_->take();
    return true;
  }

  void send(child::Controlled &process, const std::string &lines) {
    process.write(lines + "{\"t\":\"chk\"}\n");
    EXPECT_EQ(process.readLine(kReplyLimit), kTrusted);
  }

  void expectNothingHeld() {
    observer_->take();
    EXPECT_EQ(observer_->keysHeld(), std::set<uint32_t>{}) << "keys left down";
    EXPECT_EQ(observer_->buttonsHeld(), std::set<uint32_t>{}) << "a button left down";
  }

  std::unique_ptr<wltest::Sway> sway_;
  std::unique_ptr<wltest::Observer> observer_;
  int runs_ = 0;
};

TEST_F(WaylandStop, ASignalStopsLongTextAndReleasesWhatIsHeld) {
  auto process = start();
  send(*process, kHolding);
  observer_->take();
  ASSERT_EQ(observer_->buttonsHeld().size(), 1u);
  std::string lines;
  // Text goes out to sway as fast as it takes it: a few kilobytes are under way when
  // the signal comes, and no more, or the observer (a client that reads only when asked)
  // would fall behind and be dropped by sway.
  for (int i = 0; i < 12; ++i) lines += typing(mixedText(300));
  process->write(lines);
  EXPECT_TRUE(testproc::waitUntil([&] {
    observer_->take();
    return !observer_->text().empty();
  })) << "the text never got under way";
  process->signal(SIGTERM);
  // Read on meanwhile, or sway would drop the observer for falling behind.
  testproc::waitUntil([&] {
    observer_->take();
    return process->ended();
  });
  ASSERT_TRUE(process->wait(0)) << "the process did not end";
  EXPECT_FALSE(process->exited());
  EXPECT_EQ(process->status(), SIGTERM);
  EXPECT_EQ(process->err(), "");
  expectNothingHeld();
}

// What a client that is killed leaves on sway: the compositor destroys its virtual
// keyboard and releases its keys, but a button held by its virtual pointer stays down
// for sway's clients until a release of that button comes from another device (here
// the next run's "mu").
TEST_F(WaylandStop, AKilledRunLeavesNothingHeld) {
  auto process = start();
  send(*process, kHolding);
  observer_->take();
  ASSERT_EQ(observer_->buttonsHeld().size(), 1u);
  ASSERT_EQ(observer_->keysHeld().size(), 1u);
  process->signal(SIGKILL);
  ASSERT_TRUE(process->wait(10));
  // The compositor releases the keys of the keyboard it destroys.
  testproc::waitUntil([&] {
    observer_->take();
    return observer_->keysHeld().empty();
  });
  EXPECT_EQ(observer_->keysHeld(), std::set<uint32_t>{}) << "keys left down";
  auto next = start();
  send(*next, "{\"t\":\"mu\",\"x\":40,\"y\":30,\"b\":0}\n");
  expectNothingHeld();
}

class WaylandSilentCompositor : public WaylandStop,
                                public ::testing::WithParamInterface<ending::SilentCase> {};

// The compositor stopped (SIGSTOP) with input held: the final round trip is not
// answered, and the process leaves the compositor behind once the time limit is out.
TEST_P(WaylandSilentCompositor, TheProcessEndsAnyway) {
  auto process = start();
  send(*process, kHolding);
  ending::endWithTheServerStopped(*process, GetParam(), sway_->pid());
}

INSTANTIATE_TEST_SUITE_P(Stop, WaylandSilentCompositor, ::testing::ValuesIn(ending::kSilent),
                         [](const ::testing::TestParamInfo<ending::SilentCase> &param) {
                           return std::string(param.param.name);
                         });

class WaylandStart : public WaylandStop, public ::testing::WithParamInterface<ending::StartCase> {};

// Started without a standard descriptor, the compositor's connection would take its
// number; started with the reader gone, "ready" would meet SIGPIPE.
TEST_P(WaylandStart, TheCommandsAreCarriedOutAndTheProcessEnds) {
  const ending::StartCase &row = GetParam();
  EXPECT_EQ(ending::runStarted(row, INPUTSYNTH_PATH, [&] { EXPECT_TRUE(waitForDevices()); }), 0);
  std::vector<bool> presses;
  for (const wltest::Seen &seen : observer_->take()) {
    if (seen.kind == wltest::Seen::key && seen.code == KEY_LEFTSHIFT) presses.push_back(seen.press);
  }
  ending::expectShiftPressedAndReleased(row, presses);
}

INSTANTIATE_TEST_SUITE_P(Stop, WaylandStart, ::testing::ValuesIn(ending::kStarts),
                         [](const ::testing::TestParamInfo<ending::StartCase> &param) {
                           return std::string(param.param.name);
                         });

}  // namespace
