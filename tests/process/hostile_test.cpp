// Hostile lines end to end: each line, then a "chk", through inputsynth-sim. The
// program answers every "chk", writes nothing on standard error, and posts nothing
// beyond what the line itself gives (a dropped line posts nothing; a known code with
// an unusable member posts what its defaults give).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/framing.h"
#include "platform/quartz/quartz.h"
#include "replies.h"
#include "sim_run.h"

namespace {

using Events = std::vector<std::string>;

struct Row {
  std::string what;
  std::string line;
  Events posted;     // what the line posts
  Events released;   // what the end of input then releases
  int statuses = 1;  // "status" replies: the "chk" after the line, and the line's own
};

// The simulated desktop of every row: the cursor away from pos (0, 0), so that a
// press at the cursor and a press at the old pos tell apart.
const std::vector<std::string> kOptions{"--cursor", "30,40"};

std::string mouse(int type, const std::string &x, const std::string &y, int button, int click,
                  const std::string &dx = "0", const std::string &dy = "0") {
  return R"({"type":)" + std::to_string(type) + R"(,"flags":0,"x":)" + x + R"(,"y":)" + y +
         R"(,"button":)" + std::to_string(button) + R"(,"click":)" + std::to_string(click) +
         R"(,"dx":)" + dx + R"(,"dy":)" + dy + "}";
}
std::string key(int type, int code, CGEventFlags flags = 0) {
  return R"({"type":)" + std::to_string(type) + R"(,"flags":)" + std::to_string(flags) +
         R"(,"key":)" + std::to_string(code) + "}";
}
std::string scroll(const std::string &vertical, const std::string &horizontal) {
  return R"({"type":22,"flags":0,"unit":0,"count":2,"wheels":[)" + vertical + "," + horizontal +
         ",0]}";
}

const std::string kMovedAtPos = mouse(5, "0", "0", 0, 0);
const std::string kMovedAtCursor = mouse(5, "30", "40", 0, 0);
const std::string kLeftDownAtPos = mouse(1, "0", "0", 0, 1);
const std::string kLeftUpAtPos = mouse(2, "0", "0", 0, 1);
const std::string kLeftDownAtCursor = mouse(1, "30", "40", 0, 1);
const std::string kLeftUpAtCursor = mouse(2, "30", "40", 0, 1);

// A command of about `length` bytes that moves to (1, 2): padded by an ignored member.
std::string paddedMove(size_t length, char pad = 'a') {
  std::string head = R"({"t":"mv","x":1,"y":2,"pad":")";
  return head + std::string(length - head.size() - 2, pad) + "\"}";
}

std::string nested(const std::string &head, size_t depth, const std::string &tail) {
  return head + std::string(depth, '[') + std::string(depth, ']') + tail;
}

std::vector<Row> fixedRows() {
  const size_t limit = channel::kMaxLineBytes;
  const std::string movedTo12 = mouse(5, "1", "2", 0, 0);
  return {
      // Nesting: the object and 1023 arrays are 1024 levels, the deepest line served.
      {"1024 levels", nested(R"({"t":"mv","x":1,"y":2,"a":)", 1023, "}"), {movedTo12}, {}},
      {"1025 levels", nested(R"({"t":"mv","x":1,"y":2,"a":)", 1024, "}"), {}, {}},
      {"100000 open brackets", std::string(100000, '['), {}, {}},
      {"deep value of a read member", nested(R"({"t":"mv","y":2,"x":)", 5000, "}"), {}, {}},

      // NUL bytes: raw, they are not JSON; escaped, they are text like any other.
      {"NUL after the text", std::string(R"({"t":"mv"})") + '\0', {}, {}},
      {"NUL before the text", '\0' + std::string(R"({"t":"mv"})"), {}, {}},
      {"NUL inside the code", std::string(R"({"t":"m)") + '\0' + R"(v"})", {}, {}},
      {"NUL between members", std::string(R"({"t":"mv",)") + '\0' + R"("x":1,"y":2})", {}, {}},
      {"escaped NUL ends no code", R"({"t":"chk\u0000"})", {}, {}},
      {"escaped NUL is typed",
       R"({"t":"txt","s":"a\u0000b"})",
       {R"({"type":10,"flags":0,"key":0,"units":[97,0,98]})",
        R"({"type":11,"flags":0,"key":0,"units":[97,0,98]})"},
       {}},

      // Length: the limit counts every byte before the line feed, a CR included.
      {"a line of the limit", paddedMove(limit), {movedTo12}, {}},
      {"a line one past the limit", paddedMove(limit + 1), {}, {}},
      {"a CR within the limit", paddedMove(limit - 1) + "\r", {movedTo12}, {}},
      {"a CR past the limit", paddedMove(limit) + "\r", {}, {}},
      {"a line of four times the limit", paddedMove(4 * limit), {}, {}},
      {"invalid UTF-8 to the limit, thrice as long repaired",
       paddedMove(limit, '\xff'),
       {movedTo12},
       {}},

      // Surrogate escapes: a pair is one character; a lone one makes the line no JSON.
      {"a surrogate pair",
       R"({"t":"txt","s":"\ud83d\ude00"})",
       {R"({"type":10,"flags":0,"key":0,"units":[55357,56832]})",
        R"({"type":11,"flags":0,"key":0,"units":[55357,56832]})"},
       {}},
      {"a lone high surrogate", R"({"t":"txt","s":"\ud800"})", {}, {}},
      {"a lone low surrogate", R"({"t":"txt","s":"\udc00"})", {}, {}},
      {"a high surrogate before a letter", R"({"t":"txt","s":"\ud800\u0041"})", {}, {}},
      {"a lone surrogate in an ignored member", R"({"t":"mv","x":1,"y":2,"n":"\udfff"})", {}, {}},

      // Floats at and beyond the ends of the 64-bit range.
      {"the largest floats",
       R"({"t":"mv","x":1.7976931348623157e308,"y":-1.7976931348623157e308})",
       {mouse(5, "1.7976931348623157e+308", "-1.7976931348623157e+308", 0, 0)},
       {}},
      {"a float beyond the range", R"({"t":"mv","x":1e309,"y":0})", {}, {}},
      {"a negative float beyond the range", R"({"t":"mv","x":0,"y":-1e309})", {}, {}},
      {"the smallest float and one that underflows",
       R"({"t":"mv","x":4.9e-324,"y":1e-400})",
       {mouse(5, "5e-324", "0", 0, 0)},
       {}},

      // Integer literals: outside [-2^63, 2^64) the line is dropped; from 2^63 on,
      // within it, the integer reading finds them ill-typed.
      {"b of 2^63-1",
       R"({"t":"md","b":9223372036854775807})",
       {kLeftDownAtCursor},
       {kLeftUpAtCursor}},
      {"b of -2^63",
       R"({"t":"md","b":-9223372036854775808})",
       {kLeftDownAtCursor},
       {kLeftUpAtCursor}},
      {"b of 2^63 is index 0",
       R"({"t":"md","b":9223372036854775808})",
       {kLeftDownAtCursor},
       {kLeftUpAtCursor}},
      {"b of 2^64-1 is index 0",
       R"({"t":"md","b":18446744073709551615})",
       {kLeftDownAtCursor},
       {kLeftUpAtCursor}},
      {"b of 2^64", R"({"t":"md","b":18446744073709551616})", {}, {}},
      {"b of -2^63-1", R"({"t":"md","b":-9223372036854775809})", {}, {}},
      {"an ignored member of 2^64", R"({"t":"mv","x":1,"y":2,"n":18446744073709551616})", {}, {}},
      {"b of 1e0 is the right button",
       R"({"t":"md","b":1e0})",
       {mouse(3, "30", "40", 1, 1)},
       {mouse(4, "30", "40", 1, 1)}},
      {"b of 2^63 as a float is index 0",
       R"({"t":"md","b":9.2233720368547758e18})",
       {kLeftDownAtCursor},
       {kLeftUpAtCursor}},

      // Key codes: 0 to 65535.
      {"k of 0", R"({"t":"kd","k":0})", {key(10, 0)}, {key(11, 0)}},
      {"k of 65535", R"({"t":"kd","k":65535})", {key(10, 65535)}, {key(11, 65535)}},
      {"k of 65536", R"({"t":"kd","k":65536})", {}, {}},
      {"k of -1", R"({"t":"ku","k":-1})", {}, {}},
      {"k of 2^63-1", R"({"t":"kd","k":9223372036854775807})", {}, {}},
      {"k of 2^64-1", R"({"t":"kd","k":18446744073709551615})", {}, {}},
      {"k of 1e5", R"({"t":"kd","k":1e5})", {}, {}},
      {"k of 56.0", R"({"t":"kd","k":56.0})", {key(12, 56, kCGEventFlagMaskShift)}, {key(12, 56)}},

      // Relative deltas saturate at the ends of the signed 64-bit range; the
      // position stays within the display.
      {"deltas beyond the 64-bit range",
       R"({"t":"rm","dx":9.3e18,"dy":-1e308})",
       {mouse(5, "1919", "0", 0, 0, "9223372036854775807", "-9223372036854775808")},
       {}},
      {"deltas of 2^63 and -2^63",
       R"({"t":"rm","dx":-9223372036854775808,"dy":9223372036854775808})",
       {mouse(5, "0", "1079", 0, 0, "-9223372036854775808", "9223372036854775807")},
       {}},
      // Scroll amounts saturate at the ends of the signed 32-bit range.
      {"scroll amounts just within the 32-bit range",
       R"({"t":"wh","dx":2147483647.9,"dy":-2147483648.9})",
       {scroll("-2147483648", "2147483647")},
       {}},
      {"scroll amounts beyond the 32-bit range",
       R"({"t":"wh","dx":2147483648,"dy":-1e300})",
       {scroll("-2147483648", "2147483647")},
       {}},

      // Duplicate members: the first occurrence counts, "t" included.
      {"x and y twice", R"({"t":"mv","x":1,"y":2,"x":3,"y":4})", {movedTo12}, {}},
      {"t twice, chk first", R"({"t":"chk","t":"mv"})", {}, {}, 2},
      {"t twice, an unknown code first", R"({"t":"zz","t":"chk"})", {}, {}},
      {"k twice, a number first",
       R"({"t":"kd","k":56,"k":"x"})",
       {key(12, 56, kCGEventFlagMaskShift)},
       {key(12, 56)}},
      {"k twice, a string first", R"({"t":"kd","k":"x","k":56})", {}, {}},
      {"s twice, a number first", R"({"t":"txt","s":1,"s":"a"})", {}, {}},
  };
}

// Values that no member of its reading can use.
const std::vector<std::string> kNotNumbers{R"("1")", "true", "false", "null",
                                           "[]",     "[1]",  "{}",    R"({"x":1})"};
const std::vector<std::string> kNotIntegers{"1.5", "-0.25", "1e-3"};
const std::vector<std::string> kNotText{"1", "true", "null", R"(["a"])", R"({"s":"a"})"};

// Every code with every member it reads of a wrong type: what the defaults give.
std::vector<Row> wrongTypeRows() {
  std::vector<Row> rows;
  auto add = [&](const std::string &code, const std::string &member, const std::string &value,
                 Events posted, Events released, int statuses = 1) {
    std::string line = R"({"t":")" + code + R"(",")" + member + R"(":)" + value + "}";
    rows.push_back({code + " with " + member + " " + value, line, posted, released, statuses});
  };
  for (const auto &value : kNotNumbers) {
    add("mv", "x", value, {kMovedAtPos}, {});
    add("mv", "y", value, {kMovedAtPos}, {});
    // An "x" of any value is present: the old pos, not the cursor.
    add("md", "x", value, {kLeftDownAtPos}, {kLeftUpAtPos});
    add("mu", "x", value, {kLeftUpAtPos}, {});
    add("md", "y", value, {kLeftDownAtCursor}, {kLeftUpAtCursor});
    add("mu", "y", value, {kLeftUpAtCursor}, {});
    add("md", "b", value, {kLeftDownAtCursor}, {kLeftUpAtCursor});
    add("mu", "b", value, {kLeftUpAtCursor}, {});
    add("rm", "dx", value, {kMovedAtCursor}, {});
    add("rm", "dy", value, {kMovedAtCursor}, {});
    add("wh", "dx", value, {scroll("0", "0")}, {});
    add("wh", "dy", value, {scroll("0", "0")}, {});
    add("kd", "k", value, {}, {});
    add("ku", "k", value, {}, {});
  }
  for (const auto &value : kNotIntegers) {
    add("md", "b", value, {kLeftDownAtCursor}, {kLeftUpAtCursor});
    add("mu", "b", value, {kLeftUpAtCursor}, {});
    add("kd", "k", value, {}, {});
    add("ku", "k", value, {}, {});
  }
  for (const auto &value : kNotText) add("txt", "s", value, {}, {});
  // Codes that read no member ignore whatever they carry.
  for (const auto &value : kNotNumbers) {
    add("reset", "k", value, {}, {});
    add("chk", "x", value, {}, {}, 2);
  }
  return rows;
}

void expectRow(const Row &row) {
  auto run = testproc::runSim(kOptions, row.line + "\n" + R"({"t":"chk"})" + "\n");
  SCOPED_TRACE(row.what);
  EXPECT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.outcome.err, "");
  ASSERT_EQ(run.replies.size(), 1u + static_cast<size_t>(row.statuses));
  for (size_t i = 1; i < run.replies.size(); ++i) {
    EXPECT_EQ(run.replies[i], testproc::kTrusted);
  }
  Events trace{R"({"ax":"prompt"})"};
  trace.insert(trace.end(), row.posted.begin(), row.posted.end());
  for (int i = 0; i < row.statuses; ++i) trace.push_back(R"({"ax":"quiet"})");
  trace.insert(trace.end(), row.released.begin(), row.released.end());
  EXPECT_EQ(run.trace, trace);
}

TEST(HostileLines, EachPostsWhatItGivesAndTheNextCheckIsAnswered) {
  for (const Row &row : fixedRows()) expectRow(row);
}

TEST(HostileLines, EveryMemberOfAWrongTypeTakesItsDefault) {
  for (const Row &row : wrongTypeRows()) expectRow(row);
}

// All of them in one stream: every "chk" is answered, in order, and nothing else.
TEST(HostileLines, OneStreamOfThemAllKeepsServing) {
  std::string input;
  int statuses = 0;
  for (const auto &rows : {fixedRows(), wrongTypeRows()}) {
    for (const Row &row : rows) {
      input += row.line + "\n" + R"({"t":"chk"})" + "\n";
      statuses += row.statuses;
    }
  }
  auto run = testproc::runSim(kOptions, input);
  EXPECT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.outcome.err, "");
  EXPECT_EQ(run.replies.size(), 1u + static_cast<size_t>(statuses));
}

}  // namespace
