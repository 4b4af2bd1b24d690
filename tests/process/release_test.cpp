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

#include "platform/quartz.h"
#include "sim_run.h"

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

// The trace of a running inputsynth-sim read through a FIFO while the process runs:
// it ends when the process has ended, whether or not its input was closed.
class TraceFifo {
 public:
  TraceFifo() : path_(testproc::tracePath()) { made_ = mkfifo(path_.c_str(), 0600) == 0; }
  ~TraceFifo() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  TraceFifo(const TraceFifo &) = delete;
  TraceFifo &operator=(const TraceFifo &) = delete;

  const std::string &path() const { return path_; }
  bool made() const { return made_; }
  // After the process was started: waits for it to open its end.
  bool open() {
    fd_ = ::open(path_.c_str(), O_RDONLY);
    return fd_ >= 0;
  }
  // Reads one more line into `lines`; false at the end of the trace or after
  // `seconds` without a line.
  bool readLine(double seconds = 10) {
    for (;;) {
      size_t lf = pending_.find('\n');
      if (lf != std::string::npos) {
        lines.push_back(pending_.substr(0, lf));
        pending_.erase(0, lf + 1);
        return true;
      }
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(seconds * 1000)) <= 0) {
        timedOut = true;
        return false;
      }
      char buffer[65536];
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      pending_.append(buffer, static_cast<size_t>(got));
    }
  }
  void readToEnd() {
    while (readLine()) {
    }
  }

  std::vector<std::string> lines;
  bool timedOut = false;

 private:
  std::string path_;
  bool made_ = false;
  int fd_ = -1;
  std::string pending_;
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
  TraceFifo trace;
  ASSERT_TRUE(trace.made());
  sigset_t signalOnly, previous;
  sigemptyset(&signalOnly);
  sigaddset(&signalOnly, row.signal);
  if (row.blockedAtStart) sigprocmask(SIG_BLOCK, &signalOnly, &previous);
  testproc::Process process({INPUTSYNTH_SIM_PATH, "--trace", trace.path()});
  if (row.blockedAtStart) sigprocmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_TRUE(trace.open());

  bool ok = false;
  process.readLine(10, ok);
  ASSERT_TRUE(ok) << "no ready line";
  process.write(kHolding);
  process.readLine(10, ok);
  ASSERT_TRUE(ok) << "no status line";
  // A line still without its LF when the signal comes is not a command yet.
  process.write("{\"t\":\"kd\",\"k\":12}");
  usleep(50 * 1000);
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

// A signal that comes while a command is carried out waits for the end of that command.
// Nobody reads the trace while the command types, so it is still typing, blocked on
// the trace, when the signal is sent.
TEST(Release, SignalInTheMiddleOfACommandActsAfterIt) {
  TraceFifo trace;
  ASSERT_TRUE(trace.made());
  testproc::Process process({INPUTSYNTH_SIM_PATH, "--trace", trace.path()});
  ASSERT_TRUE(trace.open());

  const size_t chunks = 5000;
  std::string text(chunks * 20, 'a');
  process.write(std::string(kHolding) + "{\"t\":\"txt\",\"s\":\"" + text + "\"}\n");
  while (trace.readLine() && trace.lines.back().find("\"units\"") == std::string::npos) {
  }
  size_t linesBeforeSignal = trace.lines.size();
  process.signal(SIGTERM);
  trace.readToEnd();
  EXPECT_FALSE(trace.timedOut) << "the process did not end";
  auto outcome = process.finish();

  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.status, SIGTERM);
  auto posted = postedEvents(trace.lines);
  size_t textEvents = 0;
  for (const auto &line : posted) textEvents += line.find("\"units\"") != std::string::npos;
  EXPECT_LT(linesBeforeSignal, 2 * chunks) << "the signal came after the command";
  EXPECT_EQ(textEvents, 2 * chunks) << "the command was cut short";
  ASSERT_EQ(posted.size(), kHeld.size() + 2 * chunks + kReleased.size());
  EXPECT_EQ(std::vector<std::string>(posted.begin(), posted.begin() + 3), kHeld);
  EXPECT_EQ(std::vector<std::string>(posted.end() - 3, posted.end()), kReleased);
}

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
