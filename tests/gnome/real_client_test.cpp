// Typed text in real toolkit clients on the private GNOME compositor: what a GTK and a
// Qt text widget make of it is what their user would see. The layout (US) types its
// own characters; the rest is left out, and only that.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "../process/process.h"
#include "../process/replies.h"
#include "json/writer.h"
#include "mutter.h"
#include "platform/desktop/typed_text.h"
#include "platform/gnome/layout.h"

extern char **environ;

namespace {

constexpr double kReplyLimit = 10;  // seconds
constexpr auto kFocusLimit = std::chrono::seconds(30);
constexpr auto kTypedLimit = std::chrono::seconds(60);
constexpr auto kSettled = std::chrono::seconds(3);
constexpr auto kBusyClient = std::chrono::seconds(15);

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The UTF-8 of code points.
std::string utf8(const std::vector<char32_t> &points) {
  std::string out;
  for (char32_t p : points) {
    if (p < 0x80) {
      out += static_cast<char>(p);
    } else if (p < 0x800) {
      out += static_cast<char>(0xC0 | (p >> 6));
      out += static_cast<char>(0x80 | (p & 0x3F));
    } else if (p < 0x10000) {
      out += static_cast<char>(0xE0 | (p >> 12));
      out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (p & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (p >> 18));
      out += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (p & 0x3F));
    }
  }
  return out;
}

// The code points of UTF-8 text (valid text only: ours).
std::vector<char32_t> codePoints(const std::string &text) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t p = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k)
      p = (p << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(p);
    i += static_cast<size_t>(length);
  }
  return points;
}

class GnomeRealClient : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    mutter_ = std::make_unique<gnometest::Mutter>(std::vector<gnometest::MonitorSize>{{1280, 800}});
    if (!mutter_->running()) GTEST_SKIP() << "GNOME tests skipped: " << mutter_->failure();
    mutter_->enterSession();
  }

  void TearDown() override {
    if (client_ > 0) {
      kill(client_, SIGTERM);
      int status = 0;
      waitpid(client_, &status, 0);
    }
  }

  // Types the lines into a fresh client and returns its text once `expected` came or
  // it stopped changing. inputsynth comes first: the window gets the keyboard focus
  // only once the session's keyboard exists.
  std::string typeInto(const std::string &lines, const std::string &expected,
                       std::string &layoutText) {
    testproc::Process inputsynth({INPUTSYNTH_PATH});
    bool ok = false;
    EXPECT_EQ(inputsynth.readLine(kReplyLimit, ok), testproc::kReady);
    // What the layout types, as the compositor's clients are told it.
    keysyms_ = platform::gnome::layoutKeysyms(platform::gnome::seatKeymap());
    layoutText = onlyTyped(expected);
    std::string out = mutter_->runtimeDir() + "/typed-" + GetParam();
    std::string ready = out + ".ready";
    unlink(ready.c_str());
    std::string python = "/usr/bin/python3";
    std::string toolkit = GetParam();
    std::vector<char *> argv{python.data(),
                             const_cast<char *>(INPUTSYNTH_TEXT_WINDOW),
                             const_cast<char *>("--toolkit"),
                             toolkit.data(),
                             const_cast<char *>("--out"),
                             out.data(),
                             nullptr};
    setenv("GDK_BACKEND", "wayland", 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours: inputsynth's standard input must end when we close it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The client runs as root in the compositor's runtime folder, which is nobody's; Qt
    // then makes a runtime folder of its own under TMPDIR, which goes with the session.
    std::vector<std::string> settings{"TMPDIR=" + mutter_->runtimeDir()};
    for (char **entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).substr(0, 7) != "TMPDIR=") settings.emplace_back(*entry);
    }
    std::vector<char *> envp;
    for (std::string &setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    if (posix_spawn(&client_, python.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      client_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto limit = std::chrono::steady_clock::now() + kFocusLimit;
    while (access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (access(ready.c_str(), F_OK) != 0) {
      skipped_ = toolkit + " client got no keyboard focus (or cannot run)";
      return "";
    }
    inputsynth.write(lines);
    std::string typed;
    auto end = std::chrono::steady_clock::now() + kTypedLimit;
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      std::string now = readFile(out);
      if (now != typed) {
        typed = now;
        changed = std::chrono::steady_clock::now();
      }
      if (typed == layoutText || std::chrono::steady_clock::now() - changed > settled_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    testproc::Outcome outcome = inputsynth.finish();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    return typed;
  }

  // The text as the layout types it: without the characters it lacks.
  std::string onlyTyped(const std::string &text) const {
    std::vector<char32_t> kept;
    for (char32_t p : codePoints(text)) {
      if (platform::gnome::layoutKeysymFor(keysyms_, p) != 0) kept.push_back(p);
    }
    return utf8(kept);
  }

  std::unique_ptr<gnometest::Mutter> mutter_;
  std::unordered_set<uint32_t> keysyms_;
  pid_t client_ = -1;
  std::string skipped_;
  // How long the text may stay unchanged before it counts as all there is.
  std::chrono::steady_clock::duration settled_ = kSettled;
};

std::string txtLine(const std::string &text) {
  std::string json;
  json::appendString(json, text);
  return "{\"t\":\"txt\",\"s\":" + json + "}\n";
}

TEST_P(GnomeRealClient, AsciiTextArrivesExactly) {
  std::string text;
  while (text.size() < 1500) {
    text +=
        "The quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX JUMPS!\n"
        "0123456789 `~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/? \tend of the line\n";
  }
  std::string layoutText;
  std::string typed = typeInto(txtLine(text), text, layoutText);
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_EQ(layoutText, text) << "the US layout types all of ASCII";
  EXPECT_EQ(typed, text);
}

// Held Shift across the text, released after it: the text comes out as it is, the key
// after it with Shift; and of mixed scripts only what the layout has.
TEST_P(GnomeRealClient, MixedTextTypesWhatTheLayoutHasAndKeysAfterIt) {
  std::string text =
      "Gr\u00fc\u00dfe, caf\u00e9 \u00bd \u20ac \u00abça va?\u00bb "
      "\u0421\u044a\u0435\u0448\u044c \u6771\u4eac \xf0\x9f\x98\x80 end";
  std::string layoutText;
  std::string typed = typeInto("{\"t\":\"kd\",\"k\":56}\n" + txtLine(text) +
                                   "{\"t\":\"kd\",\"k\":0}\n{\"t\":\"ku\",\"k\":0}\n"
                                   "{\"t\":\"ku\",\"k\":56}\n{\"t\":\"kd\",\"k\":0}\n"
                                   "{\"t\":\"ku\",\"k\":0}\n",
                               text + "Aa", layoutText);
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_NE(layoutText.find("Gr"), std::string::npos);
  EXPECT_EQ(layoutText.find("\u6771"), std::string::npos) << "no ideograph on a US layout";
  EXPECT_EQ(typed, layoutText);
}

INSTANTIATE_TEST_SUITE_P(Gnome, GnomeRealClient, ::testing::Values("gtk", "qt"),
                         [](const ::testing::TestParamInfo<const char *> &param) {
                           return std::string(param.param);
                         });

// On a 1920 x 1080 monitor, where the compositor takes longest over its clients. A
// GTK3 client answers every key with its whole paragraph, and takes the longer over a
// key the longer the paragraph: one long paragraph, typed unpaced, lost the client its
// connection in most of the bench's rounds.
class GnomeLongText : public GnomeRealClient {
 protected:
  void SetUp() override {
    mutter_ =
        std::make_unique<gnometest::Mutter>(std::vector<gnometest::MonitorSize>{{1920, 1080}});
    if (!mutter_->running()) GTEST_SKIP() << "GNOME tests skipped: " << mutter_->failure();
    mutter_->enterSession();
    // The client writes its text out only when no key waits for it, and behind a long
    // paragraph it may not be done for seconds.
    settled_ = kBusyClient;
  }
};

// One paragraph of prose, `size` characters long.
std::string paragraph(size_t size) {
  const std::vector<std::string> sentences{
      "The committee met again on Tuesday, and nobody expected it to agree on anything. ",
      "Its chair read the minutes aloud, slowly, while the rain kept on at the windows. ",
      "Someone asked (not for the first time) whether the budget of 4,250 was final. ",
      "It was not; it never had been, and everyone in the room knew that perfectly well. ",
      "By half past six the coffee was cold, the biscuits were gone & the notes ran long. ",
      "\"We will decide next week,\" she said at last; the others nodded, relieved. ",
  };
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += sentences[i % sentences.size()];
  text.resize(size);
  return text;
}

// Into one client and then another: a compositor's first text client took the text
// unpaced in most rounds, the ones after it in few.
TEST_P(GnomeLongText, LongParagraphArrivesExactlyInEachClient) {
  std::string text = paragraph(2000);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("client " + std::to_string(round));
    std::string layoutText;
    std::string typed = typeInto(txtLine(text), text, layoutText);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    ASSERT_EQ(layoutText, text);
    int status = 0;
    bool gone = waitpid(client_, &status, WNOHANG) == client_;
    EXPECT_FALSE(gone) << "the client lost its connection (" << typed.size()
                       << " characters typed)";
    EXPECT_EQ(typed, text);
    if (!gone) {
      kill(client_, SIGTERM);
      waitpid(client_, &status, 0);
    }
    client_ = -1;
  }
}

INSTANTIATE_TEST_SUITE_P(Gnome, GnomeLongText, ::testing::Values("gtk"),
                         [](const ::testing::TestParamInfo<const char *> &param) {
                           return std::string(param.param);
                         });

}  // namespace
