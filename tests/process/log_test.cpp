// --log end to end: one line on standard error for each dropped line, defaulted
// member and event not created, naming the input line; nothing for a good line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_run.h"

namespace {

struct Logged {
  std::string line;                      // the input line
  std::vector<std::string> diagnostics;  // what it gives, without "inputsynth-sim: line N: "
};

const Logged kLogged[] = {
    {R"({"t":"mv","x":1,"y":2})", {}},
    {"", {"dropped, empty"}},
    {"  ", {"dropped, empty"}},
    {R"([{"t":"chk"}])", {R"(dropped, an array, not an object: [{"t":"chk"}])"}},
    {"42", {"dropped, a number, not an object: 42"}},
    {"null", {"dropped, null, not an object: null"}},
    {"{}", {R"(dropped, no "t": {})"}},
    {R"({"t":5})", {R"(dropped, "t" is not a string: {"t":5})"}},
    {R"({"t":"CHK"})", {R"(dropped, "t" is not a known code: {"t":"CHK"})"}},
    {R"({"t":"chk",})", {R"(dropped, not one JSON text: {"t":"chk",})"}},
    {R"({"t":"mv","x":18446744073709551616})",
     {R"(dropped, a number beyond range (an integer outside [-2^63, 2^64), or past a 64-bit float) or not a JSON number: {"t":"mv","x":18446744073709551616})"}},
    {R"({"t":"mv","x":-9223372036854775809})",
     {R"(dropped, a number beyond range (an integer outside [-2^63, 2^64), or past a 64-bit float) or not a JSON number: {"t":"mv","x":-9223372036854775809})"}},
    {"\xEF\xBB\xBF{\"t\":\"chk\"}",
     {"dropped, a byte-order mark (U+FEFF) before the text: \xEF\xBB\xBF{\"t\":\"chk\"}"}},
    {R"({"t":"txt","s":"\ud800"})",
     {R"(dropped, a string escape that is not valid (half a surrogate pair, say): {"t":"txt","s":"\ud800"})"}},
    {"{\"t\":\"txt\",\"s\":\"a\x01\"}",
     {R"(dropped, a control character not escaped in a string: {"t":"txt","s":"a\x01"})"}},
    // Terminal controls in a line are shown escaped: ESC, and CSI (U+009B) as UTF-8.
    {"\x1b[31m\xc2\x9b"
     "2J",
     {R"(dropped, not one JSON text: \x1B[31m\u009B2J)"}},
    // Nesting: the parser counts a value inside the innermost container as a level.
    {std::string(1023, '[') + "0" + std::string(1023, ']'),
     {"dropped, an array, not an object: " + std::string(60, '[') + "..."}},
    {std::string(1024, '[') + std::string(1024, ']'),
     {"dropped, an array, not an object: " + std::string(60, '[') + "..."}},
    {std::string(1024, '[') + "0" + std::string(1024, ']'),
     {"dropped, nested deeper than 1024 levels (a value inside 1023 containers at most): " +
      std::string(60, '[') + "..."}},
    {R"({"t":"rm","dx":"5"})",
     {R"("rm": "dx" is a string, not a number: taken as 0)",
      R"("rm": "dy" is absent: taken as 0)"}},
    {R"({"t":"wh","dx":1,"dy":[1]})", {R"("wh": "dy" is an array, not a number: taken as 0)"}},
    {R"({"t":"mv","x":null,"y":1})", {R"("mv": "x" is null, not a number: the position stays)"}},
    {R"({"t":"mv","x":1})", {R"("mv": "y" is absent: the position stays)"}},
    {R"({"t":"md","x":1,"y":2,"b":1.5})",
     {R"("md": "b" is 1.5, not a whole number in the signed 64-bit range: taken as 0)"}},
    {R"({"t":"mu","b":0})", {R"("mu": "x" is absent: at the cursor location)"}},
    {R"({"t":"kd","k":65536})",
     {R"("kd": "k" is 65536, not a key code from 0 to 65535: nothing done)"}},
    {R"({"t":"ku","k":true})",
     {R"("ku": "k" is true, not a key code from 0 to 65535: nothing done)"}},
    {R"({"t":"txt","s":{}})", {R"("txt": "s" is an object, not a string: nothing typed)"}},
    {R"({"t":"chk"})", {}},
};

std::vector<std::string> expectedLog(size_t firstLine) {
  std::vector<std::string> lines;
  size_t number = firstLine;
  for (const Logged &row : kLogged) {
    for (const auto &diagnostic : row.diagnostics) {
      lines.push_back("inputsynth-sim: line " + std::to_string(number) + ": " + diagnostic);
    }
    ++number;
  }
  return lines;
}

TEST(Log, EveryDroppedLineAndDefaultedMemberNamesItsLine) {
  std::string input;
  for (const Logged &row : kLogged) input += row.line + "\n";
  auto run = testproc::runSim({"--log"}, input);
  EXPECT_EQ(testproc::splitLines(run.outcome.err), expectedLog(1));
  EXPECT_EQ(run.outcome.status, 0);
  // What the lines do is the same as without --log.
  auto quiet = testproc::runSim({}, input);
  EXPECT_EQ(run.replies, quiet.replies);
  EXPECT_EQ(run.trace, quiet.trace);
  EXPECT_EQ(quiet.outcome.err, "");
}

TEST(Log, AnOverlongLineCountsAsALine) {
  std::string input = std::string(1 << 20, ' ') + "x\n" + kLogged[1].line + "\n" +
                      std::string(2 << 20, 'x');  // the last, without its line feed
  auto run = testproc::runSim({"--log"}, input);
  EXPECT_EQ(testproc::splitLines(run.outcome.err),
            (std::vector<std::string>{
                "inputsynth-sim: line 1: dropped, longer than 1 MiB (1,048,576 bytes before its "
                "line feed)",
                "inputsynth-sim: line 2: dropped, empty",
                "inputsynth-sim: line 3: dropped, longer than 1 MiB (1,048,576 bytes before its "
                "line feed)"}));
}

TEST(Log, EventsThatCouldNotBeCreatedAtStartUpInALineAndInTheFinalRelease) {
  auto run = testproc::runSim({"--log", "--fail", "source,cursor,mouse,key-down,key-up,scroll"},
                              "{\"t\":\"md\"}\n{\"t\":\"wh\",\"dx\":1,\"dy\":1}\n"
                              "{\"t\":\"txt\",\"s\":\"a\"}\n{\"t\":\"kd\",\"k\":56}\n");
  EXPECT_EQ(
      testproc::splitLines(run.outcome.err),
      (std::vector<std::string>{
          "inputsynth-sim: start-up: the event source could not be created: events made "
          "without one",
          R"(inputsynth-sim: line 1: "md": "x" is absent: at the cursor location)",
          R"(inputsynth-sim: line 1: "md": the event that reads the cursor could not be created: the last position instead)",
          R"(inputsynth-sim: line 1: "md": "b" is absent: taken as 0)",
          R"(inputsynth-sim: line 1: "md": a mouse-down event could not be created: nothing posted, the button counts as held)",
          R"(inputsynth-sim: line 2: "wh": a scroll-wheel event could not be created: nothing posted)",
          R"(inputsynth-sim: line 3: "txt": a key-down event of text could not be created: that part of the text goes without it)",
          R"(inputsynth-sim: line 3: "txt": a key-up event of text could not be created: that part of the text goes without it)",
          R"(inputsynth-sim: line 4: "kd": a key-down event could not be created: nothing posted, the key counts as held)",
          "inputsynth-sim: final release: a mouse-up event could not be created: nothing "
          "posted, the button counts as released",
          "inputsynth-sim: final release: a key-up event could not be created: nothing "
          "posted, the key counts as released",
      }));
  EXPECT_EQ(run.outcome.status, 0);
}

}  // namespace
