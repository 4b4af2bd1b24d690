// Text typed by inputsynth as real clients receive it: Debian's xterm running
// `cat > file`, an Xlib client that looks each key press up as it reads it, and a
// text widget of GTK3, Qt5 and Tk, on a private Xvfb with and without a window
// manager, with long prose, many scripts and the layouts people use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../process/missing_server.h"
#include "../process/on_path.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "keymap_changes.h"
#include "sample_texts.h"
#include "xvfb.h"

// X's headers last: their macros (None) must not reach the others.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "window_manager.h"

namespace {

using testproc::kReady;
using testproc::kTrusted;

constexpr double kReplyLimit = 60;  // seconds
constexpr auto kArrivalLimit = std::chrono::seconds(60);
constexpr auto kStartLimit = std::chrono::seconds(20);

// lateReader: the reader, behind the presses by 2 ms each and reading ahead, answering
// pings.
enum class Client { xterm, reader, lateReader, gtk, qt, tk };

std::string clientName(Client client) {
  switch (client) {
    case Client::xterm:
      return "xterm";
    case Client::reader:
      return "reader";
    case Client::lateReader:
      return "late_reader";
    case Client::gtk:
      return "gtk";
    case Client::qt:
      return "qt";
    case Client::tk:
      return "tk";
  }
  return "";
}

bool isToolkit(Client client) {
  return client == Client::gtk || client == Client::qt || client == Client::tk;
}

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string replaced(std::string text, char from, char to) {
  for (char &c : text) {
    if (c == from) c = to;
  }
  return text;
}

class RealClients : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<xtest::Xvfb>(1280, 800);
    if (!server_->running()) SKIP_WITHOUT_SERVER() << "X11 tests skipped: " << server_->failure();
    setenv("DISPLAY", server_->display().c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    watcher_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(watcher_, nullptr);
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name) {
      if (c == '/') c = '_';
    }
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    path_ = std::string(here) + "/real-clients-" + name + ".txt";
    unlink(path_.c_str());
  }

  void TearDown() override {
    if (client_) client_->signal(SIGTERM), client_->finish();
    if (windowManager_) windowManager_->signal(SIGTERM), windowManager_->finish();
    if (watcher_ != nullptr) XCloseDisplay(watcher_);
    unlink(path_.c_str());
    unlink((path_ + ".ready").c_str());
    rmdir((path_ + ".runtime").c_str());
    std::filesystem::remove_all(path_ + ".cache");
  }

  void setLayout(const std::string &layout) {
    testproc::Outcome outcome = testproc::run(
        {testproc::onPath("setxkbmap"), "-display", server_->display(), "-layout", layout}, "");
    ASSERT_TRUE(outcome.exited && outcome.status == 0) << "setxkbmap " << layout << outcome.err;
  }

  // openbox, once it manages the screen: it gives new windows the keyboard focus. Its
  // log goes in the test's own cache folder, not the user's.
  void startWindowManager() {
    std::string cache = path_ + ".cache";
    mkdir(cache.c_str(), 0700);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    windowManager_ = std::make_unique<testproc::Process>(
        std::vector<std::string>{testproc::onPath("openbox"), "--sm-disable"});
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (xtest::windowManagerUp(watcher_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "openbox did not start";
  }

  // A text window of a toolkit (tests/clients/text_window.py), once its text widget
  // has the keyboard focus.
  void startToolkit(Client client) {
    std::string runtime = path_ + ".runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    client_ = std::make_unique<testproc::Process>(std::vector<std::string>{
        TEXT_WINDOW_PATH, "--toolkit", clientName(client), "--out", path_});
    std::string ready = path_ + ".ready";
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    struct stat info {};
    while (stat(ready.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(stat(ready.c_str(), &info), 0) << clientName(client) << " did not take the focus";
  }

  // The client with the keyboard focus, ready to read.
  void startClient(Client client) {
    client_kind_ = client;
    if (isToolkit(client)) return startToolkit(client);
    if (client == Client::reader || client == Client::lateReader) {
      std::vector<std::string> argv{X11_TEXT_READER_PATH, path_};
      if (client == Client::lateReader) argv.insert(argv.end(), {"--behind", "2"});
      // openbox 3.6 on Debian 13 once in some full runs never mapped the reader's window
      // (its map state stayed unmapped): then openbox and the reader start once more,
      // and the test says so.
      for (int attempt = 1;; ++attempt) {
        client_ = std::make_unique<testproc::Process>(argv);
        bool ok = false;
        if (client_->readLine(windowManager_ && attempt == 1 ? 20 : kReplyLimit, ok) == "ready") {
          return;
        }
        client_->signal(SIGKILL);
        testproc::Outcome outcome = client_->finish();
        client_.reset();
        if (!windowManager_ || attempt == 2) {
          FAIL() << "the reader did not say it was ready; its standard error: " << outcome.err;
        }
        std::cerr << "the reader's window was not mapped (" << outcome.err
                  << "); openbox and the reader start again\n";
        windowManager_->signal(SIGTERM);
        windowManager_->finish();
        windowManager_.reset();
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
      }
    }
    std::string ready = path_ + ".ready";
    client_ = std::make_unique<testproc::Process>(std::vector<std::string>{
        testproc::onPath("xterm"), "-u8", "-geometry", "160x50+0+0", "-e", "sh", "-c",
        R"(printf x > "$1"; exec cat > "$2")", "sh", ready, path_});
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    struct stat info {};
    while (stat(ready.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(stat(ready.c_str(), &info), 0) << "xterm did not start";
    // No window manager: the keyboard goes to the window under the pointer.
    Window root = DefaultRootWindow(watcher_);
    XWarpPointer(watcher_, 0, root, 0, 0, 0, 0, 200, 200);
    Window child = 0;
    while (child == 0 && std::chrono::steady_clock::now() < deadline) {
      Window rootReturn = 0;
      int x = 0, y = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(watcher_, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
      if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(child, 0u) << "no xterm window";
  }

  std::unique_ptr<testproc::Process> startInputsynth() {
    auto process = std::make_unique<testproc::Process>(std::vector<std::string>{INPUTSYNTH_PATH});
    bool ok = false;
    EXPECT_EQ(process->readLine(kReplyLimit, ok), kReady);
    return process;
  }

  // Sends the commands and a "chk", whose answer comes once the server has it all.
  void send(testproc::Process &inputsynth, const std::string &lines) {
    inputsynth.write(lines + "{\"t\":\"chk\"}\n");
    bool ok = false;
    EXPECT_EQ(inputsynth.readLine(kReplyLimit, ok), kTrusted);
  }

  static std::string typing(const std::string &text) {
    return "{\"t\":\"txt\",\"s\":" + xtest::jsonString(text) + "}\n";
  }

  // What the client has, once it holds as many bytes as `text` comes to in it.
  std::string received(const std::string &text) {
    std::string expected = arrived(text);
    auto deadline = std::chrono::steady_clock::now() + kArrivalLimit;
    std::string got = contents(path_);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      got = contents(path_);
    }
    return got;
  }

  // The text as the client writes it: xterm's terminal and the text widgets turn
  // Return into a line feed, the reader keeps the carriage return that Return types.
  std::string arrived(const std::string &text) const {
    bool reader = client_kind_ == Client::reader || client_kind_ == Client::lateReader;
    return reader ? replaced(text, '\n', '\r') : replaced(text, '\r', '\n');
  }

  // Keymap changes that the server announced since the last call.
  int keymapChanges() {
    if (!keymapChanges_) keymapChanges_ = std::make_unique<xtest::KeymapChanges>(watcher_);
    return static_cast<int>(keymapChanges_->take());
  }

  XkbStateRec keyboardState() {
    XkbStateRec state{};
    XkbGetState(watcher_, XkbUseCoreKbd, &state);
    return state;
  }

  bool keyDown(const char *xkbName) {
    XkbDescPtr xkb = XkbGetMap(watcher_, 0, XkbUseCoreKbd);
    XkbGetNames(watcher_, XkbKeyNamesMask, xkb);
    int code = 0;
    for (int k = xkb->min_key_code; k <= xkb->max_key_code && code == 0; ++k) {
      if (std::string(xkb->names->keys[k].name, strnlen(xkb->names->keys[k].name, 4)) == xkbName) {
        code = k;
      }
    }
    XkbFreeKeyboard(xkb, 0, True);
    char keys[32];
    XQueryKeymap(watcher_, keys);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
  }

  std::unique_ptr<xtest::Xvfb> server_;
  Display *watcher_ = nullptr;
  std::unique_ptr<xtest::KeymapChanges> keymapChanges_;
  std::string path_;
  Client client_kind_ = Client::reader;
  std::unique_ptr<testproc::Process> client_;
  std::unique_ptr<testproc::Process> windowManager_;
};

class OnLayout : public RealClients,
                 public ::testing::WithParamInterface<std::tuple<const char *, Client>> {};

// Prose in ASCII goes by the layout's own keys: exact, and the keymap never changes.
TEST_P(OnLayout, AsciiProseArrivesExactlyWithoutKeymapChanges) {
  auto [layout, client] = GetParam();
  setLayout(layout);
  startClient(client);
  keymapChanges();
  auto inputsynth = startInputsynth();
  std::string prose = xtest::asciiProse(6000);
  // One command per paragraph, and one long command.
  std::string lines;
  size_t half = prose.find("\n\n", prose.size() / 2) + 2;
  for (size_t at = 0, end; at < half; at = end) {
    end = std::min(prose.find("\n\n", at) + 2, half);
    lines += typing(prose.substr(at, end - at));
  }
  lines += typing(prose.substr(half));
  send(*inputsynth, lines);
  EXPECT_EQ(received(prose), arrived(prose));
  EXPECT_EQ(keymapChanges(), 0);
  inputsynth->finish();
}

// Every script through spare keycodes, whatever the layout: exact in the client.
TEST_P(OnLayout, MixedScriptsArriveExactly) {
  auto [layout, client] = GetParam();
  setLayout(layout);
  startClient(client);
  auto inputsynth = startInputsynth();
  std::string text = xtest::everyAscii() + xtest::mixedScripts(5000);
  std::string lines;
  for (size_t at = 0, end; at < text.size(); at = end) {
    end = text.find('\n', at) + 1;
    lines += typing(text.substr(at, end - at));
  }
  send(*inputsynth, lines);
  EXPECT_EQ(received(text), arrived(text));
  inputsynth->finish();
}

INSTANTIATE_TEST_SUITE_P(Layouts, OnLayout,
                         ::testing::Combine(::testing::Values("us", "de", "fr"),
                                            ::testing::Values(Client::xterm, Client::reader)),
                         [](const auto &param) {
                           return std::string(std::get<0>(param.param)) + "_" +
                                  clientName(std::get<1>(param.param));
                         });

class ForClient : public RealClients, public ::testing::WithParamInterface<Client> {};

// Caps Lock on and a Shift that the controller holds change nothing of the text; both
// are as they were after it.
TEST_P(ForClient, CapsLockAndHeldShiftLeaveTheTextAsItIs) {
  setLayout("us");
  startClient(GetParam());
  XkbLockModifiers(watcher_, XkbUseCoreKbd, LockMask, LockMask);
  keymapChanges();
  auto inputsynth = startInputsynth();
  std::string first = "Hello World, the quick brown fox; ABC abc 123 !@#.\n";
  std::string second = "Shift held: lower case stays lower, UPPER stays UPPER.\n";
  send(*inputsynth, typing(first) + "{\"t\":\"kd\",\"k\":56}\n" + typing(second));
  EXPECT_TRUE(keyDown("LFSH")) << "the controller's Shift held again after the text";
  EXPECT_NE(keyboardState().locked_mods & LockMask, 0) << "Caps Lock still on";
  send(*inputsynth, "{\"t\":\"ku\",\"k\":56}\n" + typing(first));
  EXPECT_EQ(received(first + second + first), arrived(first + second + first));
  EXPECT_EQ(keymapChanges(), 0);
  inputsynth->finish();
}

// Another client changes the layout between two texts: the second text follows it.
TEST_P(ForClient, FollowsALayoutChangeBetweenTexts) {
  setLayout("us");
  startClient(GetParam());
  auto inputsynth = startInputsynth();
  std::string first = "yz@ on us, and \u00fc\u00df\u20ac lent.\n";
  std::string second = "yz@ on de: \u00fc\u00f6\u00e4\u00df\u20ac~|\\ and \u0436\u03b1.\n";
  send(*inputsynth, typing(first));
  std::string firstArrived = received(first);
  setLayout("de");
  keymapChanges();
  send(*inputsynth, typing(second));
  EXPECT_EQ(received(first + second), arrived(first + second));
  EXPECT_EQ(firstArrived, arrived(first));
  inputsynth->finish();
}

INSTANTIATE_TEST_SUITE_P(Clients, ForClient, ::testing::Values(Client::xterm, Client::reader),
                         [](const auto &param) { return clientName(param.param); });

class InClient : public RealClients,
                 public ::testing::WithParamInterface<std::tuple<Client, bool>> {
 protected:
  void SetUp() override {
    RealClients::SetUp();
    if (IsSkipped()) return;
    auto [client, managed] = GetParam();
    // The layout before the window manager, which takes its keys anew at every change.
    setLayout("us");
    if (managed) {
      ASSERT_NO_FATAL_FAILURE(startWindowManager());
    }
    ASSERT_NO_FATAL_FAILURE(startClient(client));
  }

  static std::string key(const char *code, int k) {
    return std::string("{\"t\":\"") + code + "\",\"k\":" + std::to_string(k) + "}\n";
  }
};

// Some 1,500 characters of many scripts, a command a line: most characters come by
// lent keycodes, remapped many times over while the client reads.
// Each piece of text (20 UTF-16 units) lends in one keymap change at most, and the end
// gives back in one.
TEST_P(InClient, LongMixedScriptsArriveExactly) {
  keymapChanges();
  auto inputsynth = startInputsynth();
  std::string text = xtest::everyAscii() + xtest::mixedScripts(3000);
  std::string lines;
  size_t pieces = 0;
  for (size_t at = 0, end; at < text.size(); at = end) {
    end = text.find('\n', at) + 1;
    std::string line = text.substr(at, end - at);
    size_t units = 0;
    for (unsigned char c : line) units += (c & 0xc0) != 0x80 ? ((c & 0xf8) == 0xf0 ? 2 : 1) : 0;
    pieces += (units + 19) / 20;
    lines += typing(line);
  }
  send(*inputsynth, lines);
  EXPECT_EQ(received(text), arrived(text));
  inputsynth->finish();
  int changes = keymapChanges();
  EXPECT_GT(changes, 1);
  EXPECT_LE(static_cast<size_t>(changes), pieces + 1);
}

// A Shift that the controller holds through a text and lets go of just before lent
// characters: the text comes out as written (ß is lent on the Shift level of its
// keycode, after a keymap change), and a key pressed with Shift afterwards is upper
// case. Qt once typed "Grüяe" here.
TEST_P(InClient, ShiftLetGoOfJustBeforeLentCharacters) {
  auto inputsynth = startInputsynth();
  const int kShift = 56, kKeyA = 0;
  std::string lent =
      "xxx\u0429x\u00e9\u00c5\u00fc\u00c7\u00c6\u042d\u00c8\u0416\u00c9\u00c0"
      "\u00d8\u00e6\u00e4\u0448xX\u00d1";
  std::string lines = key("kd", kShift) + typing("Gr\u00fc") + key("ku", kShift) +
                      typing("\u00dfe " + lent) + key("kd", kShift) + typing(" \u00df") +
                      key("kd", kKeyA) + key("ku", kKeyA) + key("ku", kShift) + typing("\n");
  send(*inputsynth, lines);
  std::string text = "Gr\u00fc\u00dfe " + lent + " \u00dfA\n";
  EXPECT_EQ(received(text), arrived(text));
  inputsynth->finish();
}

INSTANTIATE_TEST_SUITE_P(Clients, InClient,
                         ::testing::Combine(::testing::Values(Client::xterm, Client::lateReader,
                                                              Client::gtk, Client::qt, Client::tk),
                                            ::testing::Values(false, true)),
                         [](const auto &param) {
                           return clientName(std::get<0>(param.param)) +
                                  (std::get<1>(param.param) ? "_openbox" : "_alone");
                         });

}  // namespace
