// inputsynth's command line, the same on every desktop: usage, version, --log, and
// refusals before "ready". Nothing here needs a desktop: no line posts an event.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/version.h"
#include "process.h"

namespace {

#ifdef INPUTSYNTH_PATH
testproc::Outcome runProduct(std::vector<std::string> options, const std::string &input) {
  options.insert(options.begin(), INPUTSYNTH_PATH);
  return testproc::run(options, input);
}
#endif

class ProductCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef INPUTSYNTH_PATH
    GTEST_SKIP() << "no inputsynth for these tests: none in this build (no X11 or Wayland "
                    "development files), or a Mac, where make test-mac-desktop runs it";
#endif
  }
};

#ifdef INPUTSYNTH_PATH

TEST_F(ProductCommandLine, HelpAndVersionAnswerWithoutServing) {
  for (const char *option : {"--help", "-h"}) {
    auto outcome = runProduct({option}, "{\"t\":\"chk\"}\n");
    EXPECT_EQ(outcome.status, 0) << option;
    EXPECT_EQ(outcome.out.rfind("usage: inputsynth [OPTION]... < COMMANDS\n", 0), 0u)
        << outcome.out;
    EXPECT_NE(outcome.out.find("--log"), std::string::npos);
    EXPECT_EQ(outcome.out.find("\"ready\""), std::string::npos);
    EXPECT_EQ(outcome.err, "");
  }
  auto outcome = runProduct({"--version"}, "");
  EXPECT_EQ(outcome.out, "inputsynth " + std::string(cli::version()) + "\n");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(ProductCommandLine, ABadArgumentIsOneLineAndExitTwoBeforeReady) {
  const std::pair<std::vector<std::string>, std::string> kBad[] = {
      {{"--bogus"}, "inputsynth: unknown option '--bogus' (see inputsynth --help)\n"},
      {{"--log=1"}, "inputsynth: --log takes no value (see inputsynth --help)\n"},
      {{"-x"}, "inputsynth: unknown option '-x' (see inputsynth --help)\n"},
      {{"commands.txt"},
       "inputsynth: takes no arguments, not 'commands.txt' (see inputsynth --help)\n"},
      {{"--log", "--", "x"}, "inputsynth: takes no arguments, not 'x' (see inputsynth --help)\n"},
  };
  for (const auto &[options, message] : kBad) {
    auto outcome = runProduct(options, "{\"t\":\"chk\"}\n");
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_EQ(outcome.out, "") << message;
    EXPECT_EQ(outcome.err, message);
  }
}

TEST_F(ProductCommandLine, LogNamesTheDroppedLineAndIsOffByDefault) {
  const std::string input = "{\"t\":\"chk\"}\n{\"t\":\"zz\"}\n{\"t\":\"chk\"}\n";
  auto logged = runProduct({"--log", "--"}, input);
  // Before it, what the desktop found at start-up, which differs from one to another.
  const std::string dropped =
      "inputsynth: line 2: dropped, \"t\" is not a known code: {\"t\":\"zz\"}\n";
  ASSERT_GE(logged.err.size(), dropped.size()) << logged.err;
  std::string before = logged.err.substr(0, logged.err.size() - dropped.size());
  EXPECT_EQ(logged.err.substr(before.size()), dropped);
  for (size_t at = 0; at < before.size(); at = before.find('\n', at) + 1) {
    EXPECT_EQ(before.compare(at, 22, "inputsynth: start-up: "), 0) << logged.err;
  }
  EXPECT_EQ(logged.status, 0);
  auto quiet = runProduct({}, input);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, logged.out);
}

// --which-desktop says the program's own choice on one line and reads no input: here
// in an environment that names no desktop, and one whose compositor is not there, in
// the order that the program tries them.
TEST_F(ProductCommandLine, WhichDesktopSaysTheChoiceAndWhyItTakesNoEvents) {
  // In the build folder, like everything the tests write.
  std::string empty = std::string(INPUTSYNTH_TRACE_DIR) + "/which-desktop-runtime";
  std::filesystem::create_directories(empty);
  struct Case {
    const char *wayland;
    std::string said;
  };
  const Case kCases[] = {
      {nullptr, "x11: neither WAYLAND_DISPLAY nor DISPLAY is set\n"},
#ifdef INPUTSYNTH_WITH_WAYLAND
      {"gone-0",
       "x11: Wayland compositor 'gone-0' cannot be reached or offers no virtual pointer and "
       "keyboard; DISPLAY is not set\n"},
#else
      // A build without the Wayland desktop (no wlroots descriptions) passes a
      // compositor by.
      {"gone-0", "x11: DISPLAY is not set\n"},
#endif
  };
  for (const Case &c : kCases) {
    // No desktop but what the case names: no session bus, no X display.
    std::vector<std::string> argv{"/usr/bin/env",
                                  "-u",
                                  "DISPLAY",
                                  "-u",
                                  "DBUS_SESSION_BUS_ADDRESS",
                                  "-u",
                                  "WAYLAND_DISPLAY",
                                  "XDG_RUNTIME_DIR=" + empty};
    if (c.wayland != nullptr) argv.push_back(std::string("WAYLAND_DISPLAY=") + c.wayland);
    argv.insert(argv.end(), {INPUTSYNTH_PATH, "--which-desktop"});
    auto outcome = testproc::run(argv, "{\"t\":\"chk\"}\n");
    EXPECT_EQ(outcome.out, c.said);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
  }
}

#endif

}  // namespace
