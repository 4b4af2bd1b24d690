// inputsynth on a private X server, ended every way a supervisor ends it: a signal in
// the middle of long text, a server that stops answering, SIGKILL (and the next start
// that repairs what it left), standard descriptors closed at start, and a reader gone
// before "ready".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../process/child.h"
#include "../process/ending_rows.h"
#include "../process/missing_server.h"
#include "../process/replies.h"
#include "../process/wait.h"
#include "observer.h"
#include "xvfb.h"

// X's headers last: their macros (None) must not reach the others.
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using testproc::kReady;
using testproc::kTrusted;

constexpr double kReplyLimit = 10;  // seconds
constexpr unsigned kAnyButtonMask =
    Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

// Held input: Shift, and the left button at a point.
const char kHolding[] = "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":40,\"y\":30,\"b\":0}\n";

// Characters that a US keymap lacks: every few of them a keycode must be lent anew,
// at the pace that lets clients read the earlier ones.
std::string lentText(size_t bytes) {
  const std::string alphabet =
      "αβγδεζηθικλμνξοπρστυφχψωабвгдежзийклмнопрстуфхцчшщъыьэюяאבגדהוזחטיכלמנסעפצקרשת";
  std::string text;
  while (text.size() < bytes) text += alphabet;
  return text;
}

// `count` CJK ideographs from the `from`-th on: far more characters than spare keycodes,
// so that keycodes are lent again and again, each anew.
std::string ideographs(char32_t from, size_t count) {
  std::string text;
  for (char32_t point = 0x4e00 + from % 0x5000; text.size() < 3 * count; ++point) {
    text += static_cast<char>(0xe0 | point >> 12);
    text += static_cast<char>(0x80 | (point >> 6 & 0x3f));
    text += static_cast<char>(0x80 | (point & 0x3f));
  }
  return text;
}

std::string typing(const std::string &text) { return "{\"t\":\"txt\",\"s\":\"" + text + "\"}\n"; }

class X11Stop : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<xtest::Xvfb>(800, 600);
    if (!server_->running()) SKIP_WITHOUT_SERVER() << "X11 tests skipped: " << server_->failure();
    setenv("DISPLAY", server_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    observer_ = std::make_unique<xtest::Observer>(server_->display());
    ASSERT_TRUE(observer_->connected());
    keymapBefore_ = observer_->keymap();
  }
  void TearDown() override {
    if (server_ && server_->running()) kill(server_->pid(), SIGCONT);
  }

  // inputsynth with --log, past its ready line.
  std::unique_ptr<child::Controlled> start() {
    auto process = std::make_unique<child::Controlled>(
        std::vector<std::string>{INPUTSYNTH_PATH, "--log"},
        "stop-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs_) + ".err");
    EXPECT_EQ(process->readLine(kReplyLimit), kReady);
    return process;
  }

  void send(child::Controlled &process, const std::string &lines) {
    process.write(lines + "{\"t\":\"chk\"}\n");
    EXPECT_EQ(process.readLine(kReplyLimit), kTrusted);
  }

  // Nothing held on the server, and the keymap as it was before inputsynth ran.
  void expectNothingLeft() {
    observer_->take();
    EXPECT_EQ(observer_->keysDown(), std::vector<unsigned>{}) << "keys left down";
    EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, 0u) << "a button left down";
    EXPECT_EQ(observer_->keymap(), keymapBefore_) << "keycodes left lent";
  }

  std::unique_ptr<xtest::Xvfb> server_;
  std::unique_ptr<xtest::Observer> observer_;
  std::vector<unsigned long> keymapBefore_;
  int runs_ = 0;
};

// A signal while long text is under way, much more of it read and waiting: the text
// stops, the keycodes go back at once, and the process ends by the signal. Before, every
// line read was typed first, each lend at its pace: a minute and more.
TEST_F(X11Stop, ASignalStopsLongTextAndGivesEverythingBack) {
  auto process = start();
  send(*process, kHolding);
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += typing(lentText(4000));
  process->write(lines);
  EXPECT_TRUE(testproc::waitUntil([&] {
    observer_->take();
    return observer_->text().size() >= 100;
  })) << "the text never got under way";
  process->signal(SIGTERM);
  ASSERT_TRUE(process->wait(10)) << "the process did not end";
  EXPECT_FALSE(process->exited());
  EXPECT_EQ(process->status(), SIGTERM);
  EXPECT_EQ(process->err(), "");
  expectNothingLeft();
}

// A signal while the end of input waits for the pacing of a lent keycode (the model
// reader of 1 ms a character is far behind after long ASCII text): the keycode goes
// back at once. Before, the signal changed nothing: 100 s after the end of input.
TEST_F(X11Stop, ASignalCutsTheWaitOfTheEndShort) {
  auto process = start();
  send(*process, typing(std::string(100000, 'a') + "\u263a"));
  process->closeInput();
  // Into the wait for the readers, a poll of the display's connections, where the wait
  // for input is a select: the process has read the end of its input then.
  EXPECT_TRUE(testproc::waitUntil([&] {
    std::optional<std::string> channel = testproc::waitChannel(process->pid());
    return process->ended() || !channel || *channel == "do_sys_poll";
  })) << "the process never waited for the readers";
  if (process->ended()) GTEST_SKIP() << "the end of input no longer waits long enough to signal it";
  process->signal(SIGTERM);
  ASSERT_TRUE(process->wait(10)) << "the process did not end";
  EXPECT_FALSE(process->exited());
  EXPECT_EQ(process->status(), SIGTERM);
  expectNothingLeft();
}

class X11SilentServer : public X11Stop, public ::testing::WithParamInterface<ending::SilentCase> {};

// The server stopped (SIGSTOP) with input held: the final release is not taken, and the
// process leaves the server behind once the time limit is out. Before, it waited for
// the server for ever, deaf to every signal.
TEST_P(X11SilentServer, TheProcessEndsAnyway) {
  auto process = start();
  send(*process, kHolding);
  ending::endWithTheServerStopped(*process, GetParam(), server_->pid());
}

INSTANTIATE_TEST_SUITE_P(Stop, X11SilentServer, ::testing::ValuesIn(ending::kSilent),
                         [](const ::testing::TestParamInfo<ending::SilentCase> &param) {
                           return std::string(param.param.name);
                         });

// SIGKILL while text is lent and a button is held leaves both on the server; the next
// start gives back the lent keycodes that still carry only what was lent, keeps one that
// a user has since given a keysym of his own, releases the button, and types again.
TEST_F(X11Stop, TheNextStartRepairsWhatAKilledRunLeft) {
  {
    auto killed = start();
    send(*killed, kHolding + typing(lentText(200)));
    killed->signal(SIGKILL);
    ASSERT_TRUE(killed->wait(10));
  }
  std::vector<unsigned long> left = observer_->keymap();
  ASSERT_NE(left, keymapBefore_) << "nothing was lent";
  ASSERT_NE(observer_->pointer().mask & Button1Mask, 0u) << "the button was not held";

  // A user's own keysym on one of the lent keycodes.
  Display *user = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(user, nullptr);
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(user, &minCode, &maxCode);
  perCode = static_cast<int>(left.size()) / (maxCode - minCode + 1);
  int usersCode = 0;
  for (int code = minCode; code <= maxCode && usersCode == 0; ++code) {
    size_t at = static_cast<size_t>((code - minCode) * perCode);
    if (left[at] != keymapBefore_[at]) usersCode = code;
  }
  KeySym own = XK_F35;
  XChangeKeyboardMapping(user, usersCode, 1, &own, 1);
  XSync(user, False);
  XCloseDisplay(user);

  auto next = start();
  send(*next, "");
  std::vector<unsigned long> repaired = observer_->keymap();
  std::vector<unsigned long> expected = keymapBefore_;
  size_t users = static_cast<size_t>((usersCode - minCode) * perCode);
  expected[users] = XK_F35;
  EXPECT_EQ(std::vector<unsigned long>(repaired.begin(), repaired.begin() + users),
            std::vector<unsigned long>(expected.begin(), expected.begin() + users));
  EXPECT_EQ(repaired[users], XK_F35) << "the user's keysym was taken";
  EXPECT_EQ(std::vector<unsigned long>(repaired.begin() + users + perCode, repaired.end()),
            std::vector<unsigned long>(expected.begin() + users + perCode, expected.end()));
  EXPECT_EQ(observer_->pointer().mask & kAnyButtonMask, 0u) << "the button is still down";
  EXPECT_EQ(observer_->keysDown(), std::vector<unsigned>{}) << "Shift is still down";

  // Text that needs lent keycodes arrives again.
  observer_->take();
  std::string text = "ωψχ";
  send(*next, typing(text));
  observer_->take();  // read while the keycodes still carry the text
  next->closeInput();
  ASSERT_TRUE(next->wait(10));
  const std::string &seen = observer_->text();
  EXPECT_GE(seen.size(), text.size());
  EXPECT_EQ(seen.substr(seen.size() - std::min(seen.size(), text.size())), text);
}

// The changes of inputsynth's record of lent keycodes on the root window, seen by a
// connection of the test's own, which can also hold the server still.
class RecordWatch {
 public:
  explicit RecordWatch(const std::string &display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) return;
    record_ = XInternAtom(display_, "_INPUTSYNTH_LENT_KEYCODES", False);
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
    XSync(display_, False);
  }
  ~RecordWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  RecordWatch(const RecordWatch &) = delete;
  RecordWatch &operator=(const RecordWatch &) = delete;

  bool connected() const { return display_ != nullptr; }
  // Forgets the changes seen so far (the repair's at start among them).
  void forget() { XSync(display_, True); }
  // Waits for `count` more changes of the record, up to 20 s, and returns on the last
  // at once; the observer takes its events meanwhile (a reader of the keyboard, which
  // lending waits for). False when they did not come.
  bool awaitChanges(int count, xtest::Observer &observer) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    while (count > 0 && std::chrono::steady_clock::now() < limit) {
      while (count > 0 && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == record_) --count;
      }
      if (count > 0 && poll(&connection, 1, 1) == 0) observer.take();
    }
    return count == 0;
  }
  void grab() {
    XGrabServer(display_);
    XSync(display_, False);
  }
  void ungrab() {
    XUngrabServer(display_);
    XSync(display_, False);
  }

 private:
  Display *display_;
  Atom record_ = 0;
};

// SIGKILL at many instants of long lent text, each run's kill repaired by the next
// start, which is then the one killed. Half the kills come right after a change of the
// record, the server held still meanwhile: the lend recorded but the keymap not yet
// changed, when a keycode lent anew still carries its earlier keysyms; the others some
// microseconds later. Whatever the kill meets, the keymap comes back as it was.
TEST_F(X11Stop, AKillAtAnyInstantOfLendingIsRepaired) {
  constexpr int kRuns = 40;
  RecordWatch watch(server_->display());
  ASSERT_TRUE(watch.connected());
  auto process = start();
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("kill " + std::to_string(run + 1) + " of " + std::to_string(kRuns));
    watch.forget();
    process->write(typing(ideographs(run * 1000, 2000)));
    ASSERT_TRUE(watch.awaitChanges(1 + run / 2 % 6, *observer_)) << "the text lent nothing";
    bool heldStill = run % 2 == 0;
    if (heldStill) {
      watch.grab();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(run * 397 % 2000));
    }
    process->signal(SIGKILL);
    ASSERT_TRUE(process->wait(10));
    if (heldStill) watch.ungrab();
    process = start();
    send(*process, "");
    ASSERT_EQ(observer_->keymap(), keymapBefore_) << "keycodes left lent";
  }
  process->closeInput();
  ASSERT_TRUE(process->wait(10));
}

class X11Start : public X11Stop, public ::testing::WithParamInterface<ending::StartCase> {};

// Started without a standard descriptor, the display connection would take its number:
// replies, log lines or reads would go to the server's socket. Started with the reader
// gone, "ready" would meet SIGPIPE. Either way the commands are carried out.
TEST_P(X11Start, TheCommandsAreCarriedOutAndTheProcessEnds) {
  const ending::StartCase &row = GetParam();
  EXPECT_EQ(ending::runStarted(row, INPUTSYNTH_PATH, [] {}), 0);
  std::vector<bool> presses;
  for (const xtest::Seen &seen : observer_->take()) {
    if (seen.kind == xtest::Seen::rawKey) presses.push_back(seen.press);
  }
  ending::expectShiftPressedAndReleased(row, presses);
}

INSTANTIATE_TEST_SUITE_P(Stop, X11Start, ::testing::ValuesIn(ending::kStarts),
                         [](const ::testing::TestParamInfo<ending::StartCase> &param) {
                           return std::string(param.param.name);
                         });

}  // namespace
