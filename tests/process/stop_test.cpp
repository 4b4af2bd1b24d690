// inputsynth-sim ends however it is left: a desktop that stops answering (a trace
// that nobody reads) gets a time limit, a second signal ends it at once, and closed
// standard descriptors or a reader gone before "ready" neither misroute nor kill it.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "child.h"
#include "sim_run.h"
#include "wait.h"

namespace {

using child::Child;
using child::spawnWith;

const char kHolding[] = "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":10,\"y\":20,\"b\":1}\n";

// A trace that nobody reads: once its pipe is full the process waits on it, as on a
// display server that was stopped. (The end of input is not seen while a command
// waits: the X11 suite stops its server at the final release instead.)
class StalledTrace {
 public:
  StalledTrace() {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
    // Open for reading first, without waiting, so that the process can open it.
    if (made_) fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~StalledTrace() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  StalledTrace(const StalledTrace &) = delete;
  StalledTrace &operator=(const StalledTrace &) = delete;
  bool made() const { return fd_ >= 0; }
  const std::string &path() const { return path_; }

 private:
  std::string path_ = testproc::tracePath();
  bool made_ = false;
  int fd_ = -1;
};

// Text enough to fill the trace's pipe many times over.
std::string longText() {
  return "{\"t\":\"txt\",\"s\":\"" + std::string(20000 * 20, 'a') + "\"}\n";
}

struct SilentCase {
  const char *name;
  std::vector<int> signals;  // sent one after the other
  int endedBy;
  const char *logLine;  // what --log says of the end; null: nothing of it
};

void PrintTo(const SilentCase &row, std::ostream *out) { *out << row.name; }

class SilentDesktop : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentDesktop, TheProcessEndsAnyway) {
  const SilentCase &row = GetParam();
  StalledTrace trace;
  ASSERT_TRUE(trace.made());
  int input[2];
  ASSERT_TRUE(child::closeOnExecPipe(input));
  std::string log = testproc::tracePath() + ".log";
  int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  Child child =
      spawnWith({INPUTSYNTH_SIM_PATH, "--log", "--trace", trace.path()}, {input[0], out, err});
  close(input[0]);
  close(out);
  close(err);
  ASSERT_GT(child.pid, 0);
  std::string work = std::string(kHolding) + longText();
  // The pipe takes what the process has not read yet; it reads all but the last bytes.
  signal(SIGPIPE, SIG_IGN);
  fcntl(input[1], F_SETFL, O_NONBLOCK);
  for (size_t done = 0; done < work.size();) {
    ssize_t wrote = write(input[1], work.data() + done, work.size() - done);
    if (wrote > 0) done += static_cast<size_t>(wrote);
    if (wrote < 0 && errno != EAGAIN) break;
    pollfd room{input[1], POLLOUT, 0};
    if (wrote < 0 && poll(&room, 1, 10 * 1000) <= 0) break;
  }
  EXPECT_TRUE(testproc::waitBlockedOnAPipe(child.pid)) << "the trace's pipe never filled up";
  for (int signal : row.signals) {
    kill(child.pid, signal);
    // Spaced as a user's two presses of Ctrl+C are, not a wait for anything: the same
    // signal twice before it is taken would be one.
    usleep(50 * 1000);
  }
  bool ended = child.wait();
  close(input[1]);
  std::string said = testproc::readFile(log);
  unlink(log.c_str());

  ASSERT_TRUE(ended) << "the process did not end";
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), row.endedBy);
  if (row.logLine != nullptr) {
    EXPECT_NE(said.find(row.logLine), std::string::npos) << said;
  } else {
    EXPECT_EQ(said.find("did not answer"), std::string::npos) << said;
  }
}

const SilentCase kSilent[] = {
    {"TERM",
     {SIGTERM},
     SIGTERM,
     "inputsynth-sim: stop: the desktop did not answer within 500 ms; exiting without it"},
    {"INT", {SIGINT}, SIGINT, "stop: the desktop did not answer within 500 ms"},
    // The second request ends the process at once, by that signal, without the limit.
    {"TERM_twice", {SIGTERM, SIGTERM}, SIGTERM, nullptr},
    {"HUP_then_TERM", {SIGHUP, SIGTERM}, SIGTERM, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Stop, SilentDesktop, ::testing::ValuesIn(kSilent),
                         [](const ::testing::TestParamInfo<SilentCase> &param) {
                           return std::string(param.param.name);
                         });

// A file of the test's that the child reads as its input.
std::string inputFile(const std::string &content) {
  std::string path = testproc::tracePath() + ".in";
  FILE *file = std::fopen(path.c_str(), "w");
  std::fputs(content.c_str(), file);
  std::fclose(file);
  return path;
}

struct DescriptorCase {
  const char *name;
  int closed;  // the standard descriptor that the process starts without
};

void PrintTo(const DescriptorCase &row, std::ostream *out) { *out << row.name; }

class ClosedAtStart : public ::testing::TestWithParam<DescriptorCase> {};

// Opened while a standard number is free, the trace would take it: replies or log lines
// would go into the trace, or the input would be read from it.
TEST_P(ClosedAtStart, TheTraceKeepsItsOwnDescriptor) {
  const DescriptorCase &row = GetParam();
  std::string trace = testproc::tracePath();
  std::string input = inputFile("{\"t\":\"kd\",\"k\":56}\n{\"t\":\"chk\"}\n{\"t\":\"zz\"}\n");
  int in = open(input.c_str(), O_RDONLY);
  int sink = open("/dev/null", O_WRONLY);
  std::array<int, 3> fds{in, sink, sink};
  fds[static_cast<size_t>(row.closed)] = -1;
  Child child = spawnWith({INPUTSYNTH_SIM_PATH, "--log", "--trace", trace}, fds);
  close(in);
  close(sink);
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(child.wait()) << "the process did not end";
  std::string traced = testproc::readFile(trace);
  unlink(trace.c_str());
  unlink(input.c_str());

  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
  auto lines = testproc::splitLines(traced);
  // Only trace lines: no reply, no log line; and the input was read where it was.
  std::vector<std::string> posted;
  for (const auto &line : lines) {
    EXPECT_EQ(line.rfind('{', 0), 0u) << line;
    EXPECT_EQ(line.find("\"t\":"), std::string::npos) << line;
    if (line.rfind("{\"type\"", 0) == 0) posted.push_back(line);
  }
  if (row.closed == STDIN_FILENO) {
    EXPECT_TRUE(posted.empty()) << "the input was read from somewhere";
  } else {
    EXPECT_EQ(posted, (std::vector<std::string>{"{\"type\":12,\"flags\":131072,\"key\":56}",
                                                "{\"type\":12,\"flags\":0,\"key\":56}"}));
  }
}

const DescriptorCase kClosed[] = {
    {"input", STDIN_FILENO},
    {"output", STDOUT_FILENO},
    {"error", STDERR_FILENO},
};

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart, ::testing::ValuesIn(kClosed),
                         [](const ::testing::TestParamInfo<DescriptorCase> &param) {
                           return std::string(param.param.name);
                         });

// The reader of the replies went away before the process started: "ready" meets a
// broken pipe, and the commands are carried out all the same.
TEST(ReaderGone, BeforeReadyTheProcessServesAndReleases) {
  std::string trace = testproc::tracePath();
  std::string input = inputFile("{\"t\":\"kd\",\"k\":56}\n{\"t\":\"chk\"}\n");
  int in = open(input.c_str(), O_RDONLY);
  int replies[2];
  ASSERT_EQ(pipe(replies), 0);
  close(replies[0]);
  Child child = spawnWith({INPUTSYNTH_SIM_PATH, "--trace", trace}, {in, replies[1], 2});
  close(in);
  close(replies[1]);
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(child.wait()) << "the process did not end";
  auto lines = testproc::splitLines(testproc::readFile(trace));
  unlink(trace.c_str());
  unlink(input.c_str());

  ASSERT_TRUE(WIFEXITED(child.status)) << "ended by signal " << WTERMSIG(child.status);
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "{\"type\":12,\"flags\":0,\"key\":56}"),
            lines.end())
      << "Shift was not released";
}

}  // namespace
