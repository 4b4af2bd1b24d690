// inputsynth-sim's command line end to end: usage, version, refusals before "ready",
// the trace only when asked, and the desktop that its options describe.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/version.h"
#include "replies.h"
#include "sim_run.h"

namespace {

using testproc::runSim;

testproc::Outcome runBare(std::vector<std::string> options, const std::string &input) {
  options.insert(options.begin(), INPUTSYNTH_SIM_PATH);
  return testproc::run(options, input);
}

TEST(SimCommandLine, HelpAndVersionAnswerOnStandardOutputAndExitZero) {
  for (const char *option : {"--help", "-h"}) {
    auto outcome = runBare({"--display", "0,0,10,10", option, "--bogus"}, "{\"t\":\"chk\"}\n");
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << option;
    EXPECT_EQ(outcome.out.rfind("usage: inputsynth-sim ", 0), 0u) << option << ": " << outcome.out;
    for (const char *listed : {"--display", "--no-displays", "--cursor", "--trust",
                               "--physical-flags", "--fail", "--trace", "--log", "--version"}) {
      EXPECT_NE(outcome.out.find(listed), std::string::npos) << listed;
    }
    EXPECT_EQ(outcome.err, "");
  }
  auto outcome = runBare({"--version"}, "");
  EXPECT_EQ(outcome.out, "inputsynth-sim " + std::string(cli::version()) + "\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
}

struct Refusal {
  std::vector<std::string> options;
  std::string reason;  // what the one line on standard error says
};

const Refusal kRefusals[] = {
    {{"--bogus"}, "unknown option '--bogus'"},
    {{"--display", "1,2,3"}, "--display wants X,Y,W,H (4 comma-separated numbers), not '1,2,3'"},
    {{"--display", "1,2,3,4,5"}, "4 comma-separated numbers"},
    {{"--display", "0,0,-5,10"}, "--display wants a positive width and height"},
    {{"--display", "0,0,0,0"}, "--display wants a positive width and height"},
    {{"--display", "0,0,10,nan"}, "4 comma-separated numbers"},
    {{"--display", "0,0,1e999,10"}, "4 comma-separated numbers"},
    // Finite numbers whose edges are not.
    {{"--display", "1e308,0,1e308,10"}, "--display wants edges within the range of a double"},
    {{"--display", "-1e308,0,1,1", "--display", "1.7e308,0,1,1"},
     "the displays together span more than a double can hold"},
    {{"--no-displays", "--display", "0,0,1,1"}, "--no-displays and --display exclude each other"},
    {{"--cursor"}, "--cursor wants a value, X,Y"},
    {{"--cursor", "1"}, "--cursor wants X,Y"},
    {{"--trust", "maybe"}, "--trust wants a comma list of yes and no"},
    {{"--fail", "mouse", "--fail", "keyboard"}, "--fail does not know 'keyboard'"},
    {{"--physical-flags", "0xZZ"}, "--physical-flags wants a decimal or 0x hex mask"},
    {{"--physical-flags", "-1"}, "--physical-flags wants a decimal or 0x hex mask"},
    {{"--trace="}, "--trace wants a path"},
    {{"--trace", "/nonexistent-dir/trace"}, "cannot write the trace to '/nonexistent-dir/trace'"},
    {{"--log=yes"}, "--log takes no value"},
    {{"--", "extra"}, "takes no arguments, not 'extra'"},
};

TEST(SimCommandLine, ABadOptionIsOneLineOnStandardErrorAndExitTwoBeforeReady) {
  for (const Refusal &row : kRefusals) {
    auto outcome = runBare(row.options, "{\"t\":\"chk\"}\n");
    EXPECT_TRUE(outcome.exited) << row.reason;
    EXPECT_EQ(outcome.status, 2) << row.reason;
    EXPECT_EQ(outcome.out, "") << row.reason;
    EXPECT_EQ(outcome.err.rfind("inputsynth-sim: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(row.reason), std::string::npos) << outcome.err;
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  }
}

TEST(SimCommandLine, NoTraceUnlessAskedAndStandardErrorWhenAskedFor) {
  const std::string input = "{\"t\":\"mv\",\"x\":1,\"y\":2}\n{\"t\":\"chk\"}\n";
  const std::string trace =
      "{\"ax\":\"prompt\"}\n"
      "{\"type\":5,\"flags\":0,\"x\":1,\"y\":2,\"button\":0,\"click\":0,\"dx\":0,\"dy\":0}\n"
      "{\"ax\":\"quiet\"}\n";
  auto quiet = runBare({}, input);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(testproc::splitLines(quiet.out).size(), 2u);
  for (const char *where : {"-", "/dev/stderr"}) {
    for (bool attached : {false, true}) {
      auto options = attached ? std::vector<std::string>{std::string("--trace=") + where}
                              : std::vector<std::string>{"--trace", where};
      auto traced = runBare(options, input);
      EXPECT_EQ(traced.out, quiet.out) << where;
      EXPECT_EQ(traced.err, trace) << where << ": plain, since standard error is a pipe";
    }
  }
}

// 20,000 moves and a "chk", with standard error a pipe that nobody reads: nothing is
// written there without --trace, so the reply comes. (A trace there would fill the
// pipe and stall the program before it reads the "chk".)
TEST(SimCommandLine, AnUnreadStandardErrorCannotStallTheController) {
  int in[2], out[2], err[2];
  ASSERT_EQ(pipe(in) | pipe(out) | pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execl(INPUTSYNTH_SIM_PATH, INPUTSYNTH_SIM_PATH, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::string input;
  for (int i = 0; i < 20000; ++i)
    input += "{\"t\":\"mv\",\"x\":" + std::to_string(i) + ",\"y\":1}\n";
  input += "{\"t\":\"chk\"}\n";
  // Written by a child of ours, so that a stalled program cannot stall the test too.
  pid_t writer = fork();
  if (writer == 0) {
    for (size_t at = 0; at < input.size();) {
      ssize_t put = write(in[1], input.data() + at, input.size() - at);
      if (put <= 0) _exit(1);
      at += static_cast<size_t>(put);
    }
    _exit(0);
  }
  close(in[1]);
  std::string replies;
  for (int waited = 0; replies.find("status") == std::string::npos && waited < 100; ++waited) {
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    replies.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_NE(replies.find("status"), std::string::npos) << "no reply within 10 s: " << replies;
  kill(pid, SIGKILL);
  kill(writer, SIGKILL);
  waitpid(pid, nullptr, 0);
  waitpid(writer, nullptr, 0);
  for (int fd : {out[0], err[0]}) close(fd);
}

// The trace without the accessibility checks: what was posted.
std::vector<std::string> posted(const testproc::SimRun &run) {
  std::vector<std::string> events;
  for (const auto &line : run.trace) {
    if (line.rfind("{\"ax\"", 0) != 0) events.push_back(line);
  }
  return events;
}

TEST(SimCommandLine, RepeatedListsAddUp) {
  auto failing = runSim({"--fail", "mouse", "--fail=scroll"},
                        "{\"t\":\"mv\",\"x\":1,\"y\":2}\n{\"t\":\"wh\",\"dy\":5}\n"
                        "{\"t\":\"kd\",\"k\":0}\n{\"t\":\"ku\",\"k\":0}\n");
  EXPECT_EQ(posted(failing), (std::vector<std::string>{R"({"type":10,"flags":0,"key":0})",
                                                       R"({"type":11,"flags":0,"key":0})"}));
  auto trust = runSim({"--trust", "no", "--trust", "yes,no"}, "{\"t\":\"chk\"}\n{\"t\":\"chk\"}\n");
  EXPECT_EQ(trust.replies, (std::vector<std::string>{testproc::kReadyUntrusted, testproc::kTrusted,
                                                     testproc::kUntrusted}));
}

TEST(SimCommandLine, DisplaysOfTinyOrHugeFiniteNumbersClampRelativeMotion) {
  // 1e-310 underflows a double's normal range and is still that number.
  auto tiny = runSim({"--display=1e-310,0,100,100"}, "{\"t\":\"rm\",\"dx\":-50,\"dy\":500}\n");
  EXPECT_EQ(
      posted(tiny),
      std::vector<std::string>{
          R"({"type":5,"flags":0,"x":1e-310,"y":99,"button":0,"click":0,"dx":-50,"dy":500})"});
  auto huge =
      runSim({"--display", "-1e308,0,1e308,100"}, "{\"t\":\"rm\",\"dx\":-1e308,\"dy\":1e9}\n");
  ASSERT_EQ(huge.outcome.status, 0);
  EXPECT_EQ(posted(huge).size(), 1u);
  EXPECT_NE(posted(huge).at(0).find(R"("x":-1e+308,"y":99,)"), std::string::npos)
      << posted(huge).at(0);
}

}  // namespace
