// inputsynth-sim releases what it holds when its input ends or a termination signal
// arrives, and then ends as that signal would have ended it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/quartz/quartz.h"
#include "sim_run.h"
#include "trace_fifo.h"
#include "wait.h"

namespace {

// Trace lines as inputsynth-sim writes them.
std::string keyLine(CGEventType type, CGEventFlags flags, int key) {
  return "{\"type\":" + std::to_string(type) + ",\"flags\":" + std::to_string(flags) +
         ",\"key\":" + std::to_string(key) + "}";
}

std::string mouseLine(CGEventType type, CGEventFlags flags, int x, int y, int button, int click) {
  return "{\"type\":" + std::to_string(type) + ",\"flags\":" + std::to_string(flags) +
         ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"button\":" + std::to_string(button) + ",\"click\":" + std::to_string(click) +
         ",\"dx\":0,\"dy\":0}";
}

std::vector<std::string> postedEvents(const std::vector<std::string> &trace) {
  std::vector<std::string> posted;
  for (const auto &line : trace) {
    if (line.rfind("{\"ax\"", 0) != 0) posted.push_back(line);
  }
  return posted;
}

TEST(Release, EndOfInputReleasesButtonsThenKeys) {
  struct Row {
    const char *what;
    std::string input;
  };
  const Row rows[] = {
      {"every line ends in LF", "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":5,\"y\":6}\n"},
      {"the last line has no LF", "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":5,\"y\":6}"},
      {"CR LF", "{\"t\":\"kd\",\"k\":56}\r\n{\"t\":\"md\",\"x\":5,\"y\":6}\r\n"},
  };
  const std::vector<std::string> expected{
      keyLine(kCGEventFlagsChanged, kCGEventFlagMaskShift, 56),
      mouseLine(kCGEventLeftMouseDown, kCGEventFlagMaskShift, 5, 6, 0, 1),
      mouseLine(kCGEventLeftMouseUp, kCGEventFlagMaskShift, 5, 6, 0,
                1),  // the button first, Shift still on it
      keyLine(kCGEventFlagsChanged, 0, 56),
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    auto run = testproc::runSim({}, row.input);
    EXPECT_EQ(postedEvents(run.trace), expected);
    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(run.replies.size(), 1u);
    EXPECT_EQ(run.outcome.err, "");
  }
}

// The held input of the signal tests, and the release that each of them must end with.
const char kHolding[] =
    "{\"t\":\"kd\",\"k\":56}\n"
    "{\"t\":\"kd\",\"k\":0}\n"
    "{\"t\":\"md\",\"x\":10,\"y\":20,\"b\":1}\n"
    "{\"t\":\"chk\"}\n";

// Past the ready line, holding kHolding's input.
void startHolding(testproc::Process &process) {
  bool ok = false;
  process.readLine(10, ok);
  ASSERT_TRUE(ok) << "no ready line";
  process.write(kHolding);
  process.readLine(10, ok);
  ASSERT_TRUE(ok) << "no status line";
}

const std::vector<std::string> kHeld{
    keyLine(kCGEventFlagsChanged, kCGEventFlagMaskShift, 56),
    keyLine(kCGEventKeyDown, kCGEventFlagMaskShift, 0),
    mouseLine(kCGEventRightMouseDown, kCGEventFlagMaskShift, 10, 20, 1, 1),
};

const std::vector<std::string> kReleased{
    mouseLine(kCGEventRightMouseUp, kCGEventFlagMaskShift, 10, 20, 1, 1),
    keyLine(kCGEventKeyUp, kCGEventFlagMaskShift, 0),
    keyLine(kCGEventFlagsChanged, 0, 56),
};

struct SignalCase {
  const char *name;
  int signal;
  bool blockedAtStart;  // the controller started the process with the signal blocked
  bool inputClosed;     // the controller closes the input right after the signal
};

void PrintTo(const SignalCase &row, std::ostream *out) { *out << row.name; }

class TerminationSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignal, ReleasesEverythingThenEndsByTheSignal) {
  const SignalCase &row = GetParam();
  simtrace::TraceFifo trace;
  ASSERT_TRUE(trace.made());
  sigset_t signalOnly, previous;
  sigemptyset(&signalOnly);
  sigaddset(&signalOnly, row.signal);
  if (row.blockedAtStart) sigprocmask(SIG_BLOCK, &signalOnly, &previous);
  testproc::Process process({INPUTSYNTH_SIM_PATH, "--trace", trace.path()});
  if (row.blockedAtStart) sigprocmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_TRUE(trace.open());

  ASSERT_NO_FATAL_FAILURE(startHolding(process));
  // A line still without its LF when the signal comes is not a command yet, though the
  // process has read it.
  process.write("{\"t\":\"kd\",\"k\":12}");
  EXPECT_TRUE(process.inputTaken(10)) << "the process did not read the line";
  process.signal(row.signal);
  if (row.inputClosed) process.closeInput();
  trace.readToEnd();  // with the input still open unless the row closed it
  EXPECT_FALSE(trace.timedOut) << "the process did not end";
  auto outcome = process.finish();

  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.status, row.signal);
  EXPECT_EQ(outcome.err, "");
  std::vector<std::string> expected = kHeld;
  expected.insert(expected.end(), kReleased.begin(), kReleased.end());
  EXPECT_EQ(postedEvents(trace.lines), expected);
}

const SignalCase kSignals[] = {
    {"TERM", SIGTERM, false, false},
    {"INT", SIGINT, false, false},
    {"HUP", SIGHUP, false, false},
    {"TERM_blocked_by_the_controller", SIGTERM, true, false},
    {"INT_blocked_by_the_controller", SIGINT, true, false},
    // The signal and the end of input reach the process together.
    {"TERM_then_end_of_input", SIGTERM, false, true},
    {"HUP_then_end_of_input", SIGHUP, false, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<SignalCase> &param) {
                           return std::string(param.param.name);
                         });

// A stop request that comes while commands are under way: nobody reads the trace, so
// the process is blocked on it, in the middle of the work, when the signal is sent;
// once the trace is read again no further line starts and the text stops at its next
// chunk, and what is held is released.
struct UnderWayCase {
  const char *name;
  std::string work;     // written at once, after the held input
  const char *counted;  // what the trace shows of the work
  size_t total;         // how many of them the whole work posts
};

void PrintTo(const UnderWayCase &row, std::ostream *out) { *out << row.name; }

class StopUnderWay : public ::testing::TestWithParam<UnderWayCase> {};

size_t countLines(const std::vector<std::string> &lines, const char *what) {
  size_t count = 0;
  for (const auto &line : lines) count += line.find(what) != std::string::npos;
  return count;
}

TEST_P(StopUnderWay, NothingFurtherStartsAndWhatIsHeldIsReleased) {
  const UnderWayCase &row = GetParam();
  simtrace::TraceFifo trace;
  ASSERT_TRUE(trace.made());
  testproc::Process process({INPUTSYNTH_SIM_PATH, "--trace", trace.path()});
  ASSERT_TRUE(trace.open());
  ASSERT_NO_FATAL_FAILURE(startHolding(process));

  process.write(row.work);
  while (trace.readLine() && trace.lines.back().find(row.counted) == std::string::npos) {
  }
  // The trace's pipe fills up again, and the process waits on it.
  EXPECT_TRUE(testproc::waitBlockedOnAPipe(process.pid()))
      << "the process never waited on its trace";
  process.signal(SIGTERM);
  trace.readToEnd();
  EXPECT_FALSE(trace.timedOut) << "the process did not end";
  auto outcome = process.finish();

  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.status, SIGTERM);
  auto posted = postedEvents(trace.lines);
  // The pipe holds less than half of the work's trace: the rest was never done.
  EXPECT_LT(countLines(posted, row.counted), row.total / 2);
  ASSERT_GE(posted.size(), kHeld.size() + kReleased.size());
  EXPECT_EQ(std::vector<std::string>(posted.begin(), posted.begin() + 3), kHeld);
  EXPECT_EQ(std::vector<std::string>(posted.end() - 3, posted.end()), kReleased);
}

// Drags by the held right button where it was pressed (no point: it stays), short
// lines so that many come in one read.
std::string drags(size_t count) {
  std::string lines;
  for (size_t i = 0; i < count; ++i) lines += "{\"t\":\"mv\"}\n";
  return lines;
}

const UnderWayCase kUnderWay[] = {
    // 5000 chunks of 20 units in one command: it stops at the next chunk.
    {"text", "{\"t\":\"txt\",\"s\":\"" + std::string(5000 * 20, 'a') + "\"}\n", "\"units\"",
     2 * 5000},
    // Lines read together with the signal: all of them fit in one read (64 KiB).
    {"lines_already_read", drags(4000), "\"type\":7,", 4000},
};

INSTANTIATE_TEST_SUITE_P(Stop, StopUnderWay, ::testing::ValuesIn(kUnderWay),
                         [](const ::testing::TestParamInfo<UnderWayCase> &param) {
                           return std::string(param.param.name);
                         });

// A controller that started the process with hang-ups ignored keeps them ignored.
TEST(Release, HangUpIgnoredAtStartStaysIgnored) {
  std::string trace = testproc::tracePath();
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previous);
  testproc::Process process({INPUTSYNTH_SIM_PATH, "--trace", trace});
  sigaction(SIGHUP, &previous, nullptr);

  bool ok = false;
  process.readLine(10, ok);
  process.write("{\"t\":\"kd\",\"k\":56}\n{\"t\":\"chk\"}\n");
  process.readLine(10, ok);
  ASSERT_TRUE(ok) << "not serving";
  process.signal(SIGHUP);
  process.write("{\"t\":\"chk\"}\n");
  process.readLine(10, ok);
  EXPECT_TRUE(ok) << "the hang-up was not ignored";
  auto outcome = process.finish();

  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  auto posted = postedEvents(testproc::splitLines(testproc::readFile(trace)));
  unlink(trace.c_str());
  EXPECT_EQ(posted,
            (std::vector<std::string>{keyLine(kCGEventFlagsChanged, kCGEventFlagMaskShift, 56),
                                      keyLine(kCGEventFlagsChanged, 0, 56)}));
}

}  // namespace
