// Time from SIGTERM to the end of the process, sent while long text is being typed,
// on the simulated desktop, a private Xvfb and a private headless sway: the bound that
// the release guarantees state. Usage: stop-bench INPUTSYNTH INPUTSYNTH-SIM WORK-FOLDER
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/process/child.h"
#include "tests/x11/xvfb.h"
#ifdef INPUTSYNTH_BENCH_WAYLAND
#include "tests/wayland/sway.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr auto kTypingBeforeSignal = std::chrono::milliseconds(300);

// Held input, then text of several scripts: on X11 most of it goes through lent
// keycodes at their pace, so it is far from typed when the signal comes.
std::string workload(size_t lines, size_t bytesPerLine) {
  const std::string alphabet = "Grüße αβγδε жизнь שלום 東京 ";
  std::string text;
  while (text.size() < bytesPerLine) text += alphabet;
  std::string all = "{\"t\":\"kd\",\"k\":56}\n{\"t\":\"md\",\"x\":40,\"y\":30,\"b\":0}\n";
  for (size_t i = 0; i < lines; ++i) all += "{\"t\":\"txt\",\"s\":\"" + text + "\"}\n";
  return all;
}

struct Row {
  std::string desktop;
  std::string text;
  std::vector<double> ms;  // SIGTERM to the end, each run
  std::string note;        // why not measured
  int otherEnds = 0;       // runs that did not end by SIGTERM
};

// One run: the program started, its input written by a thread of its own (the pipe
// fills and waits), SIGTERM once the text is under way, and the time until it ended.
std::string workFolder;

std::optional<double> timeOneStop(const std::vector<std::string> &argv, const std::string &input,
                                  bool &byTerm) {
  child::Controlled process(argv, workFolder + "/stop-bench.err");
  if (process.readLine(10) != R"({"t":"ready","accessibility":true})") return std::nullopt;
  std::thread writer([&] { process.write(input); });
  std::this_thread::sleep_for(kTypingBeforeSignal);
  auto sent = Clock::now();
  process.signal(SIGTERM);
  while (!process.ended() && Clock::now() - sent < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  auto ended = Clock::now();
  bool inTime = process.wait(0);
  writer.join();  // its write fails once the process is gone
  byTerm = inTime && !process.exited() && process.status() == SIGTERM;
  return std::chrono::duration<double, std::milli>(ended - sent).count();
}

void measure(Row &row, const std::vector<std::string> &argv, const std::string &input) {
  for (int run = 0; run < kRuns; ++run) {
    bool byTerm = false;
    auto ms = timeOneStop(argv, input, byTerm);
    if (!ms) {
      row.note = "not measured: the program did not start";
      return;
    }
    row.ms.push_back(*ms);
    if (!byTerm) ++row.otherEnds;
  }
}

void print(const Row &row) {
  if (row.ms.empty()) {
    std::printf("| %s | %s | %s | | |\n", row.desktop.c_str(), row.text.c_str(), row.note.c_str());
    return;
  }
  std::vector<double> sorted = row.ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf(
      "| %s | %s | %zu runs%s | %.1f | %.1f |\n", row.desktop.c_str(), row.text.c_str(),
      sorted.size(),
      row.otherEnds == 0 ? "" : (", " + std::to_string(row.otherEnds) + " not by SIGTERM").c_str(),
      sorted[sorted.size() / 2], sorted.back());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: stop-bench INPUTSYNTH INPUTSYNTH-SIM WORK-FOLDER\n");
    return 2;
  }
  std::string inputsynth = argv[1], sim = argv[2];
  workFolder = argv[3];
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("SIGTERM to exit, sent %lld ms into long text (%d runs each)\n\n",
              static_cast<long long>(kTypingBeforeSignal.count()), kRuns);
  std::printf("| desktop | text under way | runs | median ms | max ms |\n|---|---|---|---|---|\n");

  {
    Row row{"simulator (trace to /dev/null)", "40 lines of 1 MB", {}, {}, 0};
    measure(row, {sim, "--trace", "/dev/null"}, workload(40, 1000000));
    print(row);
  }
  {
    Row row{"X11 (Xvfb)", "12 lines of 4000 bytes, mostly lent keycodes", {}, {}, 0};
    unsetenv("WAYLAND_DISPLAY");
    xtest::Xvfb server(800, 600);
    if (server.running()) {
      setenv("DISPLAY", server.display().c_str(), 1);
      measure(row, {inputsynth}, workload(12, 4000));
    } else {
      row.note = "not measured: " + server.failure();
    }
    print(row);
  }
#ifdef INPUTSYNTH_BENCH_WAYLAND
  {
    Row row{"Wayland (headless sway)", "200 lines of 4000 bytes", {}, {}, 0};
    wltest::Sway sway({{0, 0, 1024, 768}});
    if (sway.running()) {
      setenv("XDG_RUNTIME_DIR", sway.runtimeDir().c_str(), 1);
      setenv("WAYLAND_DISPLAY", sway.socket().c_str(), 1);
      unsetenv("DISPLAY");
      measure(row, {inputsynth}, workload(200, 4000));
    } else {
      row.note = "not measured: " + sway.failure();
    }
    print(row);
  }
#endif
  return 0;
}
