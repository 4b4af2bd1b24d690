// The command channel end to end: inputsynth-sim on pipes.
#include <gtest/gtest.h>
#include <simdjson.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim_run.h"

namespace {

using testproc::runSim;

// A reply line's members, read whatever their order; fails on anything else.
struct Reply {
  std::string t;
  bool accessibility = false;
};

Reply parseReply(const std::string &line) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  EXPECT_EQ(parser.parse(line).get(object), simdjson::SUCCESS) << line;
  Reply reply;
  EXPECT_EQ(object.size(), 2u) << line;
  std::string_view t;
  EXPECT_EQ(object["t"].get(t), simdjson::SUCCESS) << line;
  reply.t = std::string(t);
  EXPECT_EQ(object["accessibility"].get(reply.accessibility), simdjson::SUCCESS) << line;
  return reply;
}

// The trace without the accessibility checks: what was posted.
std::vector<std::string> postedEvents(const testproc::SimRun &run) {
  std::vector<std::string> posted;
  for (const auto &line : run.trace) {
    if (line.rfind("{\"ax\"", 0) != 0) posted.push_back(line);
  }
  return posted;
}

TEST(Channel, EmptyInputWritesReadyAloneAndExitsZero) {
  for (const char *trust : {"yes", "no"}) {
    auto run = runSim({"--trust", trust}, "");
    ASSERT_EQ(run.replies.size(), 1u);
    Reply ready = parseReply(run.replies[0]);
    EXPECT_EQ(ready.t, "ready");
    EXPECT_EQ(ready.accessibility, std::string(trust) == "yes");
    EXPECT_EQ(run.trace, std::vector<std::string>{R"({"ax":"prompt"})"});
    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(run.outcome.err, "");
  }
}

// Each of these is dropped: no reply, no event, nothing on standard error.
const std::string kDropped[] = {
    "",
    "   ",
    "\t",
    "[]",
    R"([{"t":"chk"}])",
    R"("chk")",
    "42",
    "null",
    "true",
    "{}",
    R"({"t":5})",
    R"({"t":null})",
    R"({"t":["chk"]})",
    R"({"x":1})",
    R"({"t":"CHK"})",
    R"({"t":"chk "})",
    R"({"t":" chk"})",
    R"({"t":"zz"})",
    R"({"t":"mv","x":1,"y":2} {"t":"chk"})",  // two texts on one line
    R"({"t":"chk"}{"t":"chk"})",
    R"({"t":"chk",})",  // trailing comma
    R"({"t":"chk"} // comment)",
    R"({'t':'chk'})",
    R"({"t":"mv","x":NaN,"y":1})",
    R"({"t":"mv","x":1,"y":2)",
    R"({"t":"mv","x":18446744073709551616,"y":1})",  // an integer beyond 2^64
    R"({"t":"mv","x":-9223372036854775809,"y":1})",
    "\xEF\xBB\xBF{\"t\":\"chk\"}",  // a byte-order mark
    "{\"t\":\"\xFF\"}",             // "t" becomes U+FFFD
    "{\"t\":\"chk\"}\xFF",          // a bad byte outside any string
    std::string(10000, '['),        // deeper than the decoder goes
};

TEST(Channel, DroppedLinesPostNothingAndTheNextLineIsServed) {
  std::string input;
  for (const auto &line : kDropped) input += line + "\n" + R"({"t":"chk"})" + "\n";
  auto run = runSim({}, input);
  EXPECT_EQ(run.replies.size(), std::size(kDropped) + 1);
  for (size_t i = 1; i < run.replies.size(); ++i) EXPECT_EQ(parseReply(run.replies[i]).t, "status");
  EXPECT_EQ(postedEvents(run), std::vector<std::string>{});
  EXPECT_EQ(run.trace.size(), std::size(kDropped) + 1)
      << "one check per chk, after the start-up one";
  EXPECT_EQ(run.outcome.err, "");
  EXPECT_EQ(run.outcome.status, 0);
}

TEST(Channel, StatusRepliesInOrderFollowTheTrustAnswers) {
  auto run = runSim({"--trust", "no,no,yes,no"},
                    "{\"t\":\"chk\"}\n"
                    "  {\"t\":\"chk\"}  \r\n"                    // blanks and CR LF
                    "{\"t\":\"chk\",\"x\":1,\"extra\":[1,2]}\n"  // members it does not read
                    "{\"t\":\"chk\"}\n"
                    "{\"t\":\"chk\",\"s\":\"\xFF\xC3\"}");  // bad UTF-8 inside a string, no LF
  std::vector<std::pair<std::string, bool>> got;
  for (const auto &line : run.replies) {
    Reply reply = parseReply(line);
    got.emplace_back(reply.t, reply.accessibility);
  }
  std::vector<std::pair<std::string, bool>> want{{"ready", false},  {"status", false},
                                                 {"status", true},  {"status", false},
                                                 {"status", false}, {"status", false}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(run.trace.front(), R"({"ax":"prompt"})");
  EXPECT_EQ(run.trace.back(), R"({"ax":"quiet"})");
  EXPECT_EQ(run.outcome.err, "");
}

TEST(Channel, MoveAndLastLineWithoutLineFeed) {
  auto run = runSim({}, "{\"t\":\"mv\",\"x\":512,\"y\":384}\n{\"t\":\"mv\",\"x\":-1.5,\"y\":1e3}");
  EXPECT_EQ(postedEvents(run),
            (std::vector<std::string>{
                R"({"type":5,"flags":0,"x":512,"y":384,"button":0,"click":0,"dx":0,"dy":0})",
                R"({"type":5,"flags":0,"x":-1.5,"y":1000,"button":0,"click":0,"dx":0,"dy":0})"}));
  EXPECT_EQ(run.outcome.status, 0);
}

TEST(Channel, PhysicalFlagsRideOnPostedEvents) {
  auto run = runSim({"--physical-flags", "0x80000"}, "{\"t\":\"mv\"}\n");
  EXPECT_EQ(postedEvents(run),
            std::vector<std::string>{
                R"({"type":5,"flags":524288,"x":0,"y":0,"button":0,"click":0,"dx":0,"dy":0})"});
}

TEST(Channel, ControllerGoneFromStandardOutputDoesNotEndTheProcess) {
  std::string trace = testproc::tracePath();
  testproc::Process process({INPUTSYNTH_SIM_PATH, "--trace", trace});
  bool ok = false;
  EXPECT_EQ(parseReply(process.readLine(10, ok)).t, "ready");
  process.closeOutput();
  process.write("{\"t\":\"chk\"}\n{\"t\":\"chk\"}\n{\"t\":\"mv\",\"x\":3,\"y\":4}\n");
  auto outcome = process.finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  auto lines = testproc::splitLines(testproc::readFile(trace));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"type":5,"flags":0,"x":3,"y":4,"button":0,"click":0,"dx":0,"dy":0})");
  unlink(trace.c_str());
}

TEST(Channel, BadOptionsOfTheSimulatorExitTwo) {
  for (std::vector<std::string> options : {std::vector<std::string>{"--bogus"},
                                           {"--display", "1,2,3"},
                                           {"--trust", "maybe"},
                                           {"--fail", "keyboard"},
                                           {"--physical-flags", "0xZZ"},
                                           {"--cursor"}}) {
    auto run = runSim(options, "");
    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.status, 2) << options[0];
    EXPECT_NE(run.outcome.err, "") << options[0];
    EXPECT_EQ(run.replies, std::vector<std::string>{}) << options[0];
  }
}

}  // namespace
