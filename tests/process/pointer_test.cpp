// The pointer commands end to end: inputsynth-sim on pipes, read back from its trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_run.h"

namespace {

struct Session {
  const char *what;
  std::vector<std::string> options;
  std::vector<std::string> lines;
  std::vector<std::string> posted;  // the trace after the start-up check
};

// Every session releases what it presses, so that what the end of input does
// about held buttons stays out of it.
const Session kSessions[] = {
    {"an \"x\" of null keeps pos and never asks for the cursor",
     {"--cursor", "300,200"},
     {R"({"t":"md","x":null})", R"({"t":"mu","x":null,"y":9})"},
     {R"({"type":1,"flags":0,"x":0,"y":0,"button":0,"click":1,"dx":0,"dy":0})",
      R"({"type":2,"flags":0,"x":0,"y":0,"button":0,"click":1,"dx":0,"dy":0})"}},
    {"a \"y\" alone is ignored: the cursor's location",
     {"--cursor", "300,200"},
     {R"({"t":"md","y":50})", R"({"t":"mu","y":50})"},
     {R"({"type":1,"flags":0,"x":300,"y":200,"button":0,"click":1,"dx":0,"dy":0})",
      R"({"type":2,"flags":0,"x":300,"y":200,"button":0,"click":1,"dx":0,"dy":0})"}},
    // Held with 2, the index shows in the drag: 1 is lower than 2, 0 lower still.
    {"\"b\" of 1.0 is the right button",
     {},
     {R"({"t":"md","x":10,"y":20,"b":1.0})", R"({"t":"md","b":2})", R"({"t":"mv"})",
      R"({"t":"mu","b":1})", R"({"t":"mu","b":2})"},
     {R"({"type":3,"flags":0,"x":10,"y":20,"button":1,"click":1,"dx":0,"dy":0})",
      R"({"type":25,"flags":0,"x":10,"y":20,"button":2,"click":1,"dx":0,"dy":0})",
      R"({"type":7,"flags":0,"x":10,"y":20,"button":1,"click":0,"dx":0,"dy":0})",
      R"({"type":4,"flags":0,"x":10,"y":20,"button":1,"click":1,"dx":0,"dy":0})",
      R"({"type":26,"flags":0,"x":10,"y":20,"button":2,"click":1,"dx":0,"dy":0})"}},
    {"\"b\" of \"1\" is index 0",
     {},
     {R"({"t":"md","x":10,"y":20,"b":"1"})", R"({"t":"md","b":2})", R"({"t":"mv"})",
      R"({"t":"mu","b":0})", R"({"t":"mu","b":2})"},
     {R"({"type":1,"flags":0,"x":10,"y":20,"button":0,"click":1,"dx":0,"dy":0})",
      R"({"type":25,"flags":0,"x":10,"y":20,"button":2,"click":1,"dx":0,"dy":0})",
      R"({"type":6,"flags":0,"x":10,"y":20,"button":0,"click":0,"dx":0,"dy":0})",
      R"({"type":2,"flags":0,"x":10,"y":20,"button":0,"click":1,"dx":0,"dy":0})",
      R"({"type":26,"flags":0,"x":10,"y":20,"button":2,"click":1,"dx":0,"dy":0})"}},
    {"\"b\" of 1.5 is index 0",
     {},
     {R"({"t":"md","x":10,"y":20,"b":1.5})", R"({"t":"md","b":2})", R"({"t":"mv"})",
      R"({"t":"mu","b":0})", R"({"t":"mu","b":2})"},
     {R"({"type":1,"flags":0,"x":10,"y":20,"button":0,"click":1,"dx":0,"dy":0})",
      R"({"type":25,"flags":0,"x":10,"y":20,"button":2,"click":1,"dx":0,"dy":0})",
      R"({"type":6,"flags":0,"x":10,"y":20,"button":0,"click":0,"dx":0,"dy":0})",
      R"({"type":2,"flags":0,"x":10,"y":20,"button":0,"click":1,"dx":0,"dy":0})",
      R"({"type":26,"flags":0,"x":10,"y":20,"button":2,"click":1,"dx":0,"dy":0})"}},
    {"relative motion clamped to one display, and scrolling",
     {"--display", "0,0,640,480", "--cursor", "100,100", "--physical-flags", "0x20000"},
     {R"({"t":"rm","dx":-500})", R"({"t":"rm","dx":900,"dy":900})", R"({"t":"rm","dx":"5"})",
      R"({"t":"wh","dy":-3.7})", R"({"t":"wh","dx":2147483648,"dy":-1e300})"},
     {R"({"type":5,"flags":131072,"x":0,"y":100,"button":0,"click":0,"dx":-500,"dy":0})",
      R"({"type":5,"flags":131072,"x":639,"y":479,"button":0,"click":0,"dx":900,"dy":900})",
      R"({"type":5,"flags":131072,"x":639,"y":479,"button":0,"click":0,"dx":0,"dy":0})",
      R"({"type":22,"flags":131072,"unit":0,"count":2,"wheels":[-3,0,0]})",
      R"({"type":22,"flags":131072,"unit":0,"count":2,"wheels":[-2147483648,2147483647,0]})"}},
    {"relative motion across two displays, one left of the origin",
     {"--display", "0,0,640,480", "--display", "-320,0,320,240", "--cursor", "10,10"},
     {R"({"t":"rm","dx":-1000.5,"dy":-0.5})", R"({"t":"rm","dx":2000,"dy":2.5})"},
     {R"({"type":5,"flags":0,"x":-320,"y":9.5,"button":0,"click":0,"dx":-1001,"dy":-1})",
      R"({"type":5,"flags":0,"x":639,"y":12,"button":0,"click":0,"dx":2000,"dy":3})"}},
    {"no display: nothing to clamp to",
     {"--no-displays", "--cursor", "100,100"},
     {R"({"t":"rm","dx":5000,"dy":-5000})", R"({"t":"rm","dx":1e300})"},
     {R"({"type":5,"flags":0,"x":5100,"y":-4900,"button":0,"click":0,"dx":5000,"dy":-5000})",
      R"({"type":5,"flags":0,"x":1e+300,"y":-4900,"button":0,"click":0,"dx":9223372036854775807,"dy":0})"}},
    {"the cursor unreadable: a drag from pos",
     {"--fail", "cursor", "--cursor", "300,200"},
     {R"({"t":"mv","x":50,"y":60})", R"({"t":"md","b":1})", R"({"t":"rm","dx":1,"dy":1})",
      R"({"t":"mu","b":1})"},
     {R"({"type":5,"flags":0,"x":50,"y":60,"button":0,"click":0,"dx":0,"dy":0})",
      R"({"type":3,"flags":0,"x":50,"y":60,"button":1,"click":1,"dx":0,"dy":0})",
      R"({"type":7,"flags":0,"x":51,"y":61,"button":1,"click":0,"dx":1,"dy":1})",
      R"({"type":4,"flags":0,"x":51,"y":61,"button":1,"click":1,"dx":0,"dy":0})"}},
};

TEST(Pointer, SessionsThroughTheSimulatedDesktop) {
  for (const Session &session : kSessions) {
    SCOPED_TRACE(session.what);
    std::string input;
    for (const auto &line : session.lines) input += line + "\n";
    auto run = testproc::runSim(session.options, input);
    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(run.outcome.err, "");
    EXPECT_EQ(run.replies.size(), 1u) << "the ready line alone";
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace[0], R"({"ax":"prompt"})");
    std::vector<std::string> posted(run.trace.begin() + 1, run.trace.end());
    EXPECT_EQ(posted, session.posted);
  }
}

}  // namespace
