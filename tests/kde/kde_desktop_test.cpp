// inputsynth on a private headless KWin: the choice and its grant by a desktop file,
// and text as real GTK3 and Qt5 clients read it, in a US and a German layout.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../process/missing_server.h"
#include "../process/process.h"
#include "kwin.h"
#include "text_client.h"

namespace kdetest {
namespace {

#define START_KWIN(kwin, ...)                                                                \
  Kwin kwin{__VA_ARGS__};                                                                    \
  if (!(kwin).running()) SKIP_WITHOUT_SERVER() << "KDE tests skipped: " << (kwin).failure(); \
  (kwin).enterSession()

std::string lines(const std::vector<std::string> &commands) {
  std::string all;
  for (const std::string &command : commands) all += command + "\n";
  return all;
}

// A copy of inputsynth that no desktop file names.
std::string ungrantedCopy(const Kwin &kwin) {
  std::string copy = kwin.folder() + "/ungranted-inputsynth";
  std::filesystem::copy_file(INPUTSYNTH_PATH, copy);
  return copy;
}

TEST(KdeChoice, TheDesktopFileGrantsTheFakeInputToTheProgramItNames) {
  START_KWIN(kwin);
  testproc::Outcome which = testproc::run({INPUTSYNTH_PATH, "--which-desktop"}, "");
  EXPECT_EQ(which.out, "kde: on KWin compositor kwin-test, through its fake input\n");
  EXPECT_TRUE(which.exited && which.status == 0);
  testproc::Outcome granted = testproc::run({INPUTSYNTH_PATH, "--log"}, lines({R"({"t":"chk"})"}));
  EXPECT_EQ(
      granted.out,
      "{\"t\":\"ready\",\"accessibility\":true}\n{\"t\":\"status\",\"accessibility\":true}\n");
  EXPECT_EQ(granted.err, "");

  std::string copy = ungrantedCopy(kwin);
  testproc::Outcome refused = testproc::run({copy, "--log"}, lines({R"({"t":"chk"})"}));
  EXPECT_EQ(refused.out,
            "{\"t\":\"ready\",\"accessibility\":false}\n"
            "{\"t\":\"status\",\"accessibility\":false}\n");
  // The line says what grants it: the file, its folder and the program's own path.
  for (const std::string &said :
       {"Exec=\"" + copy + "\"",
        std::string("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate"),
        std::string("~/.local/share/applications")}) {
    EXPECT_NE(refused.err.find(said), std::string::npos) << said << " in " << refused.err;
  }
  testproc::Outcome which2 = testproc::run({copy, "--which-desktop"}, "");
  EXPECT_EQ(which2.out.rfind("kde: KWin compositor 'kwin-test' offers its fake input only", 0), 0u)
      << which2.out;
  EXPECT_TRUE(which2.exited && which2.status == 1);
}

// Not KWin's variable that lets every client in: a KWin started without the desktop
// file refuses the same program.
TEST(KdeChoice, WithoutTheDesktopFileTheProgramIsRefused) {
  START_KWIN(kwin, KwinSetup{2, "us", {"/nowhere/else"}});
  testproc::Outcome refused = testproc::run({INPUTSYNTH_PATH}, "");
  EXPECT_EQ(refused.out, "{\"t\":\"ready\",\"accessibility\":false}\n");
}

// A user writes the file while the session runs: KWin reads it, for the programs
// started after that.
TEST(KdeChoice, ADesktopFileWrittenWhileKwinRunsGrantsTheProgramsStartedAfter) {
  START_KWIN(kwin, KwinSetup{1, "us", {"/nowhere/else"}});
  EXPECT_EQ(testproc::run({INPUTSYNTH_PATH}, "").out,
            "{\"t\":\"ready\",\"accessibility\":false}\n");
  kwin.grant(INPUTSYNTH_PATH);
  auto started = std::chrono::steady_clock::now();
  std::string said;
  while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    said = testproc::run({INPUTSYNTH_PATH}, "").out;
    if (said != "{\"t\":\"ready\",\"accessibility\":false}\n") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(said, "{\"t\":\"ready\",\"accessibility\":true}\n");
}

// What `make install` puts in a prefix grants the installed program: its desktop file
// names it, quoted for the blank, quote and `$` of the prefix.
TEST(KdeChoice, TheInstalledDesktopFileGrantsTheInstalledProgram) {
  std::string prefix = std::string(INPUTSYNTH_KDE_RUNTIME_ROOT) + "/install it's $HOME";
  std::error_code error;
  std::filesystem::remove_all(prefix, error);
  testproc::Outcome installed = testproc::run(
      {"/usr/bin/env", "cmake", "--install", INPUTSYNTH_BUILD_DIR, "--prefix", prefix}, "");
  ASSERT_TRUE(installed.exited && installed.status == 0) << installed.out << installed.err;
  START_KWIN(kwin,
             KwinSetup{1, "us", {"/nowhere/else"}, kWidth, kHeight, false, prefix + "/share"});
  testproc::Outcome granted = testproc::run({prefix + "/bin/inputsynth"}, "");
  EXPECT_EQ(granted.out, "{\"t\":\"ready\",\"accessibility\":true}\n");
  testproc::Outcome build = testproc::run({INPUTSYNTH_PATH}, "");
  EXPECT_EQ(build.out, "{\"t\":\"ready\",\"accessibility\":false}\n");
  std::filesystem::remove_all(prefix, error);
}

struct TextCase {
  const char *name;
  const char *toolkit;
  const char *layouts;
  std::vector<std::string> commands;
  std::string expected;
  const char *logged = "";  // what --log must say of it
  bool x11 = false;         // the client is an X client of KWin's Xwayland
};

class KdeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(KdeText, TypesExactlyInTheClient) {
  const TextCase &c = GetParam();
  KwinSetup setup{2, c.layouts, {}};
  setup.xwayland = c.x11;
  START_KWIN(kwin, setup);
  TextClient client(kwin, c.toolkit, c.x11);
  ASSERT_TRUE(client.ready()) << c.toolkit << " text window did not get the focus";
  std::vector<std::string> commands = c.commands;
  commands.push_back(R"({"t":"chk"})");
  testproc::Outcome run = testproc::run({INPUTSYNTH_PATH, "--log"}, lines(commands));
  EXPECT_EQ(client.textOnce(c.expected, 5), c.expected);
  EXPECT_NE(run.err.find(c.logged), std::string::npos) << run.err;
  EXPECT_TRUE(client.running()) << "KWin dropped the client";
}

// Mac keys: 56 Shift, 58 Option, 57 Caps Lock, 0 the key left of S.
const std::vector<std::string> kHeldAndLocked{
    R"({"t":"kd","k":57})", R"({"t":"ku","k":57})",
    R"({"t":"kd","k":56})", R"({"t":"txt","s":"Hello, World! ~|\\ 1+2=3 {x}"})",
    R"({"t":"kd","k":0})",  R"({"t":"ku","k":0})",
    R"({"t":"ku","k":56})", R"({"t":"kd","k":57})",
    R"({"t":"ku","k":57})", R"({"t":"kd","k":0})",
    R"({"t":"ku","k":0})"};

INSTANTIATE_TEST_SUITE_P(
    Clients, KdeText,
    ::testing::Values(
        // Caps Lock locked and Shift held: the text is as given, the keys around it
        // keep both.
        TextCase{"Gtk3HeldShiftAndCapsLock", "gtk", "us", kHeldAndLocked,
                 "Hello, World! ~|\\ 1+2=3 {x}aa"},
        TextCase{"Qt5HeldShiftAndCapsLock", "qt", "us", kHeldAndLocked,
                 "Hello, World! ~|\\ 1+2=3 {x}aa"},
        // The German layout's keys: Y and Z swapped, AltGr for @, € and \, its own
        // letters; ^ is a dead key there, so no key types it alone.
        TextCase{"Gtk3German",
                 "gtk",
                 "de",
                 {R"({"t":"txt","s":"zy@€äß\\ Ö^"})"},
                 "zy@€äß\\ Ö",
                 "no key of KWin's layout types U+005E: not typed"},
        TextCase{"Qt5German", "qt", "de", {R"({"t":"txt","s":"Zy@€äß\\ Ö"})"}, "Zy@€äß\\ Ö"},
        // X clients read the fake input through KWin's Xwayland, with its keymap.
        TextCase{"Gtk3OnXwaylandGerman",
                 "gtk",
                 "de",
                 {R"({"t":"txt","s":"zy@€äß\\ Ö"})"},
                 "zy@€äß\\ Ö",
                 "",
                 true},
        TextCase{"Qt5OnXwaylandHeldShiftAndCapsLock", "qt", "us", kHeldAndLocked,
                 "Hello, World! ~|\\ 1+2=3 {x}aa", "", true}),
    [](const auto &test) { return std::string(test.param.name); });

// A switch to another layout of the keymap, which KWin tells on its bus only: the text
// after it is typed by the keys of the new layout.
TEST(KdeLayouts, TextFollowsASwitchOfLayout) {
  START_KWIN(kwin, KwinSetup{1, "us,de", {}, kWidth, kHeight, true});
  TextClient client(kwin, "gtk");
  ASSERT_TRUE(client.ready());
  testproc::Process typist({INPUTSYNTH_PATH, "--log"});
  bool ok = false;
  ASSERT_EQ(typist.readLine(10, ok), R"({"t":"ready","accessibility":true})");
  auto type = [&](const std::string &text) {
    typist.write(lines({R"({"t":"txt","s":")" + text + R"("})", R"({"t":"chk"})"}));
    typist.readLine(10, ok);
  };
  type("zy@");
  ASSERT_EQ(client.textOnce("zy@", 5), "zy@");
  ASSERT_TRUE(kwin.switchLayout(1));
  type("zy@");
  EXPECT_EQ(client.textOnce("zy@zy@", 5), "zy@zy@");
  ASSERT_TRUE(kwin.switchLayout(0));
  type("zy");
  EXPECT_EQ(client.textOnce("zy@zy@zy", 5), "zy@zy@zy");
  EXPECT_EQ(typist.finish().err, "");
}

// KWin 5.27 keeps pressed what a client held when it went: a killed run's Shift is let
// go by the next run, so its keys type plain again.
TEST(KdeRelease, WhatAKilledRunHeldIsReleasedByTheNext) {
  START_KWIN(kwin);
  TextClient client(kwin, "gtk");
  ASSERT_TRUE(client.ready());
  {
    testproc::Process killed({INPUTSYNTH_PATH});
    bool ok = false;
    killed.readLine(10, ok);
    ASSERT_TRUE(ok);
    killed.write(lines(
        {R"({"t":"kd","k":56})", R"({"t":"kd","k":0})", R"({"t":"ku","k":0})", R"({"t":"chk"})"}));
    killed.readLine(10, ok);
    ASSERT_TRUE(ok);
    killed.signal(SIGKILL);
    killed.finish();
  }
  ASSERT_EQ(client.textOnce("A", 5), "A");
  testproc::run({INPUTSYNTH_PATH}, lines({R"({"t":"kd","k":0})", R"({"t":"ku","k":0})"}));
  EXPECT_EQ(client.textOnce("Aa", 5), "Aa");
}

}  // namespace
}  // namespace kdetest
