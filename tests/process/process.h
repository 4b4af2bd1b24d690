// Runs a program on pipes: standard input written by the test, standard output and
// standard error collected, the exit status or terminating signal reported.
#pragma once

#include <string>
#include <vector>

namespace testproc {

struct Outcome {
  std::string out;
  std::string err;
  bool exited = false;
  int status = -1;  // exit status when exited, else the terminating signal
};

class Process {
 public:
  explicit Process(std::vector<std::string> argv);
  ~Process();
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;

  int pid() const { return pid_; }
  void write(const std::string &bytes);
  // Whether the process has read all that was written to it, within `seconds`.
  bool inputTaken(double seconds);
  void closeInput();
  // Closes our end of the child's standard output, as a controller that went away.
  void closeOutput();
  // One line of standard output (without its LF), waiting at most `seconds`;
  // empty with `ok` false when none came.
  std::string readLine(double seconds, bool &ok);
  void signal(int number);
  // Closes standard input if still open, collects what is left and waits.
  Outcome finish();

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_, errBuffer_;
};

// Starts the program, writes all of `input`, closes standard input and waits.
Outcome run(const std::vector<std::string> &argv, const std::string &input);

}  // namespace testproc
