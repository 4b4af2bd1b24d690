// The rows that every real desktop's suite runs of how inputsynth ends and starts: a
// desktop that stops answering, and standard descriptors closed or a reader gone at
// start. Each suite brings its server and its observer.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "child.h"

namespace ending {

struct SilentCase {
  const char *name;
  std::vector<int> signals;  // sent one after the other; none: the input ends
  bool exited;
  int status;           // exit status, or the signal that ended the process
  const char *logLine;  // what --log says; null: nothing of a time limit
};

inline void PrintTo(const SilentCase &row, std::ostream *out) { *out << row.name; }

inline const SilentCase kSilent[] = {
    {"TERM",
     {SIGTERM},
     false,
     SIGTERM,
     "inputsynth: stop: the desktop did not answer within 500 ms; exiting without it"},
    // The second request ends the process at once, by that signal, without the limit.
    {"TERM_twice", {SIGTERM, SIGTERM}, false, SIGTERM, nullptr},
    {"end_of_input",
     {},
     true,
     3,
     "inputsynth: final release: the desktop did not answer within 5000 ms; exiting without "
     "it"},
};

// Stops the desktop's server (SIGSTOP), ends the process as the row says, and lets the
// server go on only once the process has ended, or has been killed for hanging.
inline void endWithTheServerStopped(child::Controlled &process, const SilentCase &row,
                                    pid_t server) {
  kill(server, SIGSTOP);
  if (row.signals.empty()) process.closeInput();
  for (int signal : row.signals) {
    process.signal(signal);
    // Spaced as a user's two presses of Ctrl+C are, not a wait for anything: the same
    // signal twice before it is taken would be one.
    usleep(50 * 1000);
  }
  bool ended = process.wait(15);
  kill(server, SIGCONT);
  ASSERT_TRUE(ended) << "the process did not end";
  EXPECT_EQ(process.exited(), row.exited);
  EXPECT_EQ(process.status(), row.status);
  std::string err = process.err();
  if (row.logLine != nullptr) {
    EXPECT_NE(err.find(row.logLine), std::string::npos) << err;
  } else {
    EXPECT_EQ(err.find("did not answer"), std::string::npos) << err;
  }
}

struct StartCase {
  const char *name;
  int closed;       // the standard descriptor the process starts without; -1 none
  bool readerGone;  // the reader of standard output went away before the start
};

inline void PrintTo(const StartCase &row, std::ostream *out) { *out << row.name; }

inline const StartCase kStarts[] = {
    {"input_closed", STDIN_FILENO, false},
    {"output_closed", STDOUT_FILENO, false},
    {"error_closed", STDERR_FILENO, false},
    {"reader_gone", -1, true},
};

// Starts the program as the row says, and (unless its input is closed) once `started`
// has returned gives it Shift pressed, a line it drops, Shift released and a "chk".
// The exit status; -1 when it did not exit within 10 s, or ended by a signal.
inline int runStarted(const StartCase &row, const std::string &program,
                      const std::function<void()> &started) {
  int in[2], replies[2];
  if (!child::closeOnExecPipe(in) || !child::closeOnExecPipe(replies)) return -1;
  int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (row.readerGone) close(replies[0]);
  std::array<int, 3> fds{in[0], row.readerGone ? replies[1] : sink, sink};
  if (row.closed >= 0) fds[static_cast<size_t>(row.closed)] = -1;
  child::Child run = child::spawnWith({program, "--log"}, fds);
  for (int fd : {in[0], sink, replies[1]}) close(fd);
  if (!row.readerGone) close(replies[0]);
  if (run.pid > 0 && row.closed != STDIN_FILENO) {
    started();
    const std::string lines =
        "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"zz\"}\n{\"t\":\"ku\",\"k\":56}\n{\"t\":\"chk\"}\n";
    EXPECT_EQ(write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  close(in[1]);
  if (run.pid <= 0 || !run.wait(10)) return -1;
  EXPECT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
  return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

// What the observer saw of Shift, press by press (true: a press): nothing when the
// process started without input, else one press and one release.
inline void expectShiftPressedAndReleased(const StartCase &row, const std::vector<bool> &presses) {
  if (row.closed == STDIN_FILENO) {
    EXPECT_TRUE(presses.empty()) << "commands were read from somewhere";
  } else {
    EXPECT_EQ(presses, (std::vector<bool>{true, false})) << "Shift was not pressed and released";
  }
}

}  // namespace ending
