// Streams hostile input through inputsynth-sim --trace none and reports the peak
// resident memory of each run; fails when one exceeds the bound or the program
// stops serving (a missing "status" reply, output on standard error, a bad exit).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr long kBoundKiB = 64 * 1024;
constexpr size_t kGiB = size_t{1} << 30;
constexpr size_t kLineLimit = size_t{1} << 20;
constexpr std::string_view kCheck = "{\"t\":\"chk\"}\n";

// Writes everything, or reports that the program stopped reading.
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // `count` copies of one byte, in large blocks.
  bool repeat(char byte, size_t count) {
    std::string block(std::min(count, size_t{1} << 16), byte);
    while (count > 0) {
      size_t n = std::min(count, block.size());
      if (!write(std::string_view(block).substr(0, n))) return false;
      count -= n;
    }
    return true;
  }

 private:
  int fd_;
};

struct Case {
  const char *name;
  long statusReplies;  // "status" lines the program must write
  std::function<bool(Sink &)> input;
};

struct Result {
  long peakKiB = 0;
  double seconds = 0;
  long statusReplies = 0;
  size_t errorBytes = 0;
  bool exitedZero = false;
};

// ru_maxrss is in bytes on macOS, in kilobytes on Linux.
long peakKiB(const struct rusage &usage) {
#if defined(__APPLE__)
  return static_cast<long>(usage.ru_maxrss / 1024);
#else
  return static_cast<long>(usage.ru_maxrss);
#endif
}

// Reads a pipe to its end on a thread of its own, counting lines that start with `prefix`.
class Drain {
 public:
  Drain(int fd, std::string_view prefix) : fd_(fd), prefix_(prefix) {
    thread_ = std::thread([this] { run(); });
  }
  void join() { thread_.join(); }
  long matching = 0;
  size_t bytes = 0;

 private:
  void run() {
    std::string partial;
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes += static_cast<size_t>(n);
      partial.append(buffer, static_cast<size_t>(n));
      size_t start = 0;
      for (size_t lf; (lf = partial.find('\n', start)) != std::string::npos; start = lf + 1) {
        if (std::string_view(partial).substr(start, lf - start).find(prefix_) == 0) ++matching;
      }
      partial.erase(0, start);
    }
    close(fd_);
  }
  int fd_;
  std::string prefix_;
  std::thread thread_;
};

Result runCase(const Case &c) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execl(INPUTSYNTH_SIM_PATH, INPUTSYNTH_SIM_PATH, "--trace", "none",
          static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Drain replies(out[0], "{\"t\":\"status\"");
  Drain errors(err[0], "");
  Sink sink(in[1]);
  c.input(sink);
  close(in[1]);
  Result result;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, so each case is measured alone.
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    std::exit(2);
  }
  replies.join();
  errors.join();
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.peakKiB = peakKiB(usage);
  result.statusReplies = replies.matching;
  result.errorBytes = errors.bytes;
  result.exitedZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// The commands of the million-command stream, every code in turn.
const std::vector<std::string_view> kCommandCycle{
    R"({"t":"mv","x":512,"y":384})",
    R"({"t":"md","b":0})",
    R"({"t":"rm","dx":3,"dy":-2})",
    R"({"t":"mu","b":0})",
    R"({"t":"wh","dx":0,"dy":-120})",
    R"({"t":"kd","k":56})",
    R"({"t":"txt","s":"Hello"})",
    R"({"t":"ku","k":56})",
    R"({"t":"reset"})",
    R"({"t":"chk"})",
};

std::vector<Case> cases() {
  return {
      {"1 GiB line without LF", 0, [](Sink &s) { return s.repeat('a', kGiB); }},
      {"1 GiB line with LF", 1,
       [](Sink &s) { return s.repeat('a', kGiB) && s.write("\n") && s.write(kCheck); }},
      {"10 million nested brackets", 1,
       [](Sink &s) { return s.repeat('[', 10'000'000) && s.write("\n") && s.write(kCheck); }},
      {"brackets to the line limit", 1,
       [](Sink &s) { return s.repeat('[', kLineLimit) && s.write("\n") && s.write(kCheck); }},
      {"invalid UTF-8 to the line limit", 1,
       [](Sink &s) { return s.repeat('\xff', kLineLimit) && s.write("\n") && s.write(kCheck); }},
      {"numbers to the line limit", 1,
       [](Sink &s) {
         std::string numbers = R"({"t":"mv","x":[0)";
         while (numbers.size() + 4 < kLineLimit) numbers += ",0";
         return s.write(numbers + "]}\n") && s.write(kCheck);
       }},
      {"a million commands", 100'000,
       [](Sink &s) {
         std::string block;
         for (int i = 0; i < 1'000'000; ++i) {
           block.append(kCommandCycle[static_cast<size_t>(i) % kCommandCycle.size()]);
           block += '\n';
           if (block.size() > (1 << 16)) {
             if (!s.write(block)) return false;
             block.clear();
           }
         }
         return s.write(block);
       }},
      // Held input is remembered until it is released: the time per command must not
      // grow with it, nor the final release take long.
      {"every key code held, then end of input", 1,
       [](Sink &s) {
         std::string block;
         for (int code = 65535; code >= 0; --code) {
           block += R"({"t":"kd","k":)" + std::to_string(code) + "}\n";
         }
         return s.write(block) && s.write(kCheck);
       }},
      {"500,000 button indices held, then end of input", 1,
       [](Sink &s) {
         std::string block;
         for (int index = 500'000; index > 0; --index) {
           block += R"({"t":"md","b":)" + std::to_string(index) + "}\n";
           if (block.size() > (1 << 16)) {
             if (!s.write(block)) return false;
             block.clear();
           }
         }
         return s.write(block) && s.write(kCheck);
       }},
      {"a text of a million characters", 1,
       [](Sink &s) {
         return s.write(R"({"t":"txt","s":")") && s.repeat('a', 1'000'000) && s.write("\"}\n") &&
                s.write(kCheck);
       }},
  };
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading is reported, not fatal
  bool ok = true;
  std::printf("%-48s %12s %9s  %s\n", "input", "peak RSS", "seconds", "verdict");
  for (const Case &c : cases()) {
    Result r = runCase(c);
    std::string verdict = "ok";
    if (r.peakKiB > kBoundKiB) verdict = "OVER 64 MiB";
    if (r.statusReplies != c.statusReplies) {
      verdict =
          "replies " + std::to_string(r.statusReplies) + " of " + std::to_string(c.statusReplies);
    }
    if (r.errorBytes != 0) verdict = "wrote to standard error";
    if (!r.exitedZero) verdict = "did not exit 0";
    if (verdict != "ok") ok = false;
    std::printf("%-48s %8.1f MiB %9.2f  %s\n", c.name, static_cast<double>(r.peakKiB) / 1024,
                r.seconds, verdict.c_str());
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}
