// The trace of a running inputsynth-sim read through a FIFO while the process runs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim_run.h"

namespace simtrace {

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

}  // namespace simtrace
