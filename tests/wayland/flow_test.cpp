// Input as long as users send it, into real clients on a private headless sway: long
// texts in lines, one long paragraph, and a text typed key by key, each whole in the
// client, and a client that reads slowly on purpose is not dropped by its compositor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../desktop/evdev_keys.h"
#include "../process/child.h"
#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "../process/server.h"
#include "../process/wait.h"
#include "json/writer.h"
#include "sway.h"
#include "terminal.h"
#include "typed_difference.h"

namespace {

using testproc::kReady;

constexpr double kReplyLimit = 10;  // seconds
// Seconds for one long input to arrive. GTK3 lays out a paragraph afresh for every key:
// the 8,000-character one takes it about 40 s on an idle machine, and two minutes and
// more beside a whole make test.
constexpr double kTypingLimit = 300;
// How many of a client's quiet spells (3 s each) with no change end the wait: on 2
// busy cores Qt5 under Xwayland wrote nothing for more than 12 s in the middle of the
// paragraph, and then went on to take it whole.
constexpr int kQuietTurns = 10;

std::string txtLine(const std::string &text) {
  std::string line = "{\"t\":\"txt\",\"s\":";
  json::appendString(line, text);
  return line + "}\n";
}

// Prose on the keys of a US keyboard, sentence after sentence.
std::string prose(size_t characters) {
  const std::string sentence =
      "The quick brown fox, jumps over the lazy dog. Pack my box with five dozen jugs. ";
  std::string text;
  while (text.size() < characters) text += sentence;
  text.resize(characters);
  return text;
}

// Lines of every character of a US keyboard, `characters` in all.
std::string lines(size_t characters) {
  const char *kinds[] = {
      "The quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX JUMPS!\n",
      "0123456789 `~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/? \tend of the line\n",
      "  if (a[i] != b->c && (d || e)) { return \"x\" + 'y'; } // 100% ok?\n",
  };
  std::string text;
  while (text.size() < characters) {
    for (const char *line : kinds) text += line;
  }
  text.resize(characters);
  return text;
}

// The text in "txt" lines of `each` characters.
std::string inLines(const std::string &text, size_t each) {
  std::string all;
  for (size_t at = 0; at < text.size(); at += each) all += txtLine(text.substr(at, each));
  return all;
}

// The text as "kd" and "ku" lines of the keys that type it, Shift (56) around a capital.
std::string keyByKey(const std::string &text) {
  auto keyLines = [](int mac) {
    std::string code = std::to_string(mac);
    return "{\"t\":\"kd\",\"k\":" + code + "}\n{\"t\":\"ku\",\"k\":" + code + "}\n";
  };
  const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const uint32_t firsts[] = {KEY_Q, KEY_A, KEY_Z};
  std::string all;
  for (char c : text) {
    char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    uint32_t evdev = c == ' ' ? KEY_SPACE : c == ',' ? KEY_COMMA : c == '.' ? KEY_DOT : 0;
    for (int row = 0; row < 3 && evdev == 0; ++row) {
      size_t at = rows[row].find(lower);
      if (at != std::string::npos) evdev = firsts[row] + static_cast<uint32_t>(at);
    }
    std::string press = keyLines(desktoptest::macKeyOf(evdev));
    if (lower != c) press = "{\"t\":\"kd\",\"k\":56}\n" + press + "{\"t\":\"ku\",\"k\":56}\n";
    all += press;
  }
  return all;
}

struct LongInput {
  const char *name;
  std::string text;
  std::string lines;
};

const std::vector<LongInput> &longInputs() {
  static const std::vector<LongInput> inputs = [] {
    std::string many = lines(20000), paragraph = prose(8000), keyed = prose(3000);
    return std::vector<LongInput>{
        {"TwentyThousandCharactersInTxtLinesOfAThousand", many, inLines(many, 1000)},
        {"OneParagraphOfEightThousandCharacters", paragraph, txtLine(paragraph)},
        {"ThreeThousandCharactersKeyByKey", keyed, keyByKey(keyed)},
    };
  }();
  return inputs;
}

bool isTerminal(wltest::ClientKind kind) {
  return kind == wltest::ClientKind::foot || kind == wltest::ClientKind::xterm;
}

// Each input into a fresh client on a compositor of its own, with inputsynth's
// keyboard in the seat before the client starts, as a controller that pastes a file
// would send it: every line at once.
class LongInputs : public ::testing::TestWithParam<std::tuple<wltest::ClientKind, size_t>> {
 protected:
  void SetUp() override {
    kind_ = std::get<0>(GetParam());
    bool x11 = kind_ == wltest::ClientKind::xterm || kind_ == wltest::ClientKind::gtkX11 ||
               kind_ == wltest::ClientKind::qtX11;
    sway_ =
        std::make_unique<wltest::Sway>(std::vector<wltest::OutputPlace>{{0, 0, 1280, 800}}, x11);
    if (!sway_->running()) SKIP_WITHOUT_SERVER() << "Wayland tests skipped: " << sway_->failure();
    sway_->enterSession();
  }

  // Where an X client ended, its Xwayland's end is there too.
  std::string swayLogEnd() const {
    std::ifstream in(sway_->runtimeDir() + "/log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log.size() > 1500) log.erase(0, log.size() - 1500);
    return log;
  }

  wltest::ClientKind kind_{};
  std::unique_ptr<wltest::Sway> sway_;
};

TEST_P(LongInputs, ArriveWholeAndTheClientStays) {
  const LongInput &input = longInputs()[std::get<1>(GetParam())];
  std::string expected = input.text;
  if (isTerminal(kind_)) {
    for (char &c : expected) c = c == '\n' ? '\r' : c;  // Return, as a terminal reads it
  }
  std::vector<std::string> argv = sway_->asItsUser();
  argv.push_back(INPUTSYNTH_PATH);
  testproc::Process inputsynth(argv);
  bool ok = false;
  ASSERT_EQ(inputsynth.readLine(kReplyLimit, ok), kReady);
  auto client = wltest::startClient(*sway_, kind_, expected.size());
  ASSERT_FALSE(client->unfocused()) << client->failure();
  if (!client->running() || !client->failure().empty()) {
    SKIP_WITHOUT_SERVER() << wltest::clientName(kind_) << " cannot run: " << client->failure();
  }
  auto start = std::chrono::steady_clock::now();
  inputsynth.write(input.lines);
  // A toolkit that takes keys faster than it lays out one long paragraph stays quiet
  // a while with its keys read (Qt5 did, for seconds): it has the time it asks for.
  auto deadline = start + std::chrono::duration<double>(kTypingLimit);
  std::string typed;
  for (int quiet = 0; quiet < kQuietTurns && typed != expected;) {
    double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    std::string latest = client->typed(expected, left);
    quiet = latest == typed ? quiet + 1 : 0;
    typed = latest;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(wltest::difference(typed, expected), "");
  // A text widget is still there (a terminal ends once its shell has read every byte).
  if (!isTerminal(kind_)) {
    EXPECT_TRUE(client->alive()) << wltest::clientName(kind_) << " ended after " << seconds
                                 << " s, saying: " << client->said()
                                 << "\nsway's log ends: " << swayLogEnd();
  }
  testproc::Outcome outcome = inputsynth.finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  RecordProperty("seconds", std::to_string(seconds));
}

std::string longInputName(
    const ::testing::TestParamInfo<std::tuple<wltest::ClientKind, size_t>> &param) {
  return std::string(wltest::clientLabel(std::get<0>(param.param))) + "_" +
         longInputs()[std::get<1>(param.param)].name;
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, LongInputs,
    ::testing::Combine(::testing::Values(wltest::ClientKind::foot, wltest::ClientKind::gtk,
                                         wltest::ClientKind::qt, wltest::ClientKind::xterm,
                                         wltest::ClientKind::gtkX11, wltest::ClientKind::qtX11),
                       ::testing::Values(0, 1, 2)),
    longInputName);

std::string contents(const std::string &path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A long text and a text key by key, against a client that reads once every 50 ms, at
// most 4 KB (libwayland's buffer) each time: some 80 KB a second, far below what keys
// take unpaced. Either is some 12,000 key events, more than a socket's buffer holds.
struct SlowRead {
  const char *name;
  std::string lines;
  long presses;  // what the reader counts: every key pressed, Shift too
};

const std::vector<SlowRead> &slowReads() {
  static const std::vector<SlowRead> reads = [] {
    std::string keyed = prose(3000);
    long capitals =
        std::count_if(keyed.begin(), keyed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return std::vector<SlowRead>{
        {"SixThousandCharactersInOneTxt", txtLine(prose(6000)), 6000},
        {"ThreeThousandCharactersKeyByKey", keyByKey(keyed), 3000 + capitals},
    };
  }();
  return reads;
}

// Starts the slow reader, reading once every `pauseMs`, writing its count to `out`; its
// pid once it has the keyboard.
pid_t startSlowReader(const wltest::Sway &sway, const std::string &out, int pauseMs) {
  pid_t pid = testproc::spawnLogged(
      {INPUTSYNTH_SLOW_READER, out, std::to_string(pauseMs)},
      {"XDG_RUNTIME_DIR=" + sway.runtimeDir(), "WAYLAND_DISPLAY=" + sway.socket()}, out + "-log");
  if (pid <= 0) return pid;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (access((out + ".ready").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return pid;
}

class SlowReader : public ::testing::TestWithParam<size_t> {};

TEST_P(SlowReader, IsNotDropped) {
  const SlowRead &read = slowReads()[GetParam()];
  wltest::Sway sway(std::vector<wltest::OutputPlace>{{0, 0, 1280, 800}});
  if (!sway.running()) SKIP_WITHOUT_SERVER() << "Wayland tests skipped: " << sway.failure();
  sway.enterSession();
  std::vector<std::string> argv = sway.asItsUser();
  argv.push_back(INPUTSYNTH_PATH);
  testproc::Process inputsynth(argv);
  bool ok = false;
  ASSERT_EQ(inputsynth.readLine(kReplyLimit, ok), kReady);

  std::string out = sway.runtimeDir() + "/slow-reader";
  pid_t pid = startSlowReader(sway, out, 50);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(access((out + ".ready").c_str(), F_OK), 0) << "the slow reader got no keyboard";

  inputsynth.write(read.lines);
  std::string expected = std::to_string(read.presses) + "\n", count;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    count = contents(out);
  } while (count != expected && count != "lost\n" && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(count, expected) << "key presses the slow reader read";
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  testproc::Outcome outcome = inputsynth.finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
}

// A stop request while the keys wait for a reader that reads once every 2 s: the wait
// ends there, and the process ends by the signal within the stop's limit (500 ms), not
// cut off by it (which --log would say).
TEST(WaylandSlowReaderStop, ASignalEndsTheWaitForTheClient) {
  wltest::Sway sway(std::vector<wltest::OutputPlace>{{0, 0, 1280, 800}});
  if (!sway.running()) SKIP_WITHOUT_SERVER() << "Wayland tests skipped: " << sway.failure();
  sway.enterSession();
  child::Controlled inputsynth({INPUTSYNTH_PATH, "--log"}, sway.runtimeDir() + "/inputsynth.err");
  ASSERT_EQ(inputsynth.readLine(kReplyLimit), kReady);
  std::string out = sway.runtimeDir() + "/slow-reader";
  pid_t pid = startSlowReader(sway, out, 2000);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(access((out + ".ready").c_str(), F_OK), 0) << "the slow reader got no keyboard";
  // Minutes of keys at the reader's pace.
  inputsynth.write("{\"t\":\"kd\",\"k\":56}\n" + txtLine(prose(20000)));
  ASSERT_TRUE(testproc::waitUntil([&] { return contents(out) != "0\n"; }))
      << "the text never got under way";
  // Halfway to the reader's next read: the keys are waiting for it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  inputsynth.signal(SIGTERM);
  ASSERT_TRUE(inputsynth.wait(2)) << "the process did not end";
  EXPECT_FALSE(inputsynth.exited());
  EXPECT_EQ(inputsynth.status(), SIGTERM);
  EXPECT_EQ(inputsynth.err(), "");
  EXPECT_NE(contents(out), "lost\n");
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A client that reads nothing at all (stopped, with the keyboard focus) holds the keys
// back for a while, not for good: after 5 s of a full connection that nobody reads the
// typing goes on, and a "chk" after the text is answered. Without that rule the text
// would wait for the client for as long as it stays stopped.
TEST(WaylandHungClient, HoldsTheTypingBackOnlyForAWhile) {
  wltest::Sway sway(std::vector<wltest::OutputPlace>{{0, 0, 1280, 800}});
  if (!sway.running()) SKIP_WITHOUT_SERVER() << "Wayland tests skipped: " << sway.failure();
  sway.enterSession();
  testproc::Process inputsynth({INPUTSYNTH_PATH});
  bool ok = false;
  ASSERT_EQ(inputsynth.readLine(kReplyLimit, ok), kReady);
  std::string out = sway.runtimeDir() + "/slow-reader";
  pid_t pid = startSlowReader(sway, out, 50);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(access((out + ".ready").c_str(), F_OK), 0) << "the slow reader got no keyboard";
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  inputsynth.write(txtLine(prose(6000)) + "{\"t\":\"chk\"}\n");
  // The stall's 5 s and the typing after it, with room for a busy machine.
  EXPECT_EQ(inputsynth.readLine(60, ok), testproc::kTrusted) << "the typing waited on";
  kill(pid, SIGCONT);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  testproc::Outcome outcome = inputsynth.finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Wayland, SlowReader, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<size_t> &param) {
                           return std::string(slowReads()[param.param].name);
                         });

}  // namespace
