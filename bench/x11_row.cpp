// Both programs get the same list of moves, clicks and key strokes, ending with a
// move to a sentinel point; a run ends when the server's pointer is there, so what
// is timed is the input reaching the server, not only the client writing it.
#include "bench/x11_row.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/timing.h"

#ifdef INPUTSYNTH_BENCH_X11
#include <X11/Xlib.h>
#endif

extern char **environ;

namespace bench {

namespace {

#ifdef INPUTSYNTH_BENCH_X11

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSentinelX = kWidth - 3, kSentinelY = kHeight - 3;

// A private server on a display number of its own choosing, told back through a pipe.
struct Server {
  pid_t pid = -1;
  std::string display;
};

Server startXvfb() {
  Server server;
  int fds[2];
  if (pipe(fds) != 0) return server;
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  std::vector<std::string> argv{"Xvfb",     "-displayfd", fd,  "-nolisten", "tcp",
                                "-noreset", "-screen",    "0", screen};
  std::vector<char *> args;
  for (auto &arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int failed = posix_spawnp(&server.pid, "Xvfb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    server.pid = -1;
    return server;
  }
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  while (poll(&ready, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) server.display = ":" + number;
  return server;
}

void stopXvfb(Server &server) {
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  int status = 0;
  waitpid(server.pid, &status, 0);
  server.pid = -1;
}

// The same actions in both languages: mostly moves, with clicks and key strokes.
void writeActions(const std::string &ours, const std::string &theirs, uint64_t actions) {
  std::ofstream json(ours), script(theirs);
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (uint64_t i = 0; i + 1 < actions; ++i) {
    uint64_t pick = next() % 100;
    if (pick < 70) {
      auto x = next() % (kWidth - 20), y = next() % (kHeight - 20);
      json << R"({"t":"mv","x":)" << x << R"(,"y":)" << y << "}\n";
      script << "mousemove " << x << ' ' << y << '\n';
    } else if (pick < 85) {
      json << R"({"t":"md","b":0})" << '\n' << R"({"t":"mu","b":0})" << '\n';
      script << "click --delay 0 1\n";
    } else {
      json << R"({"t":"kd","k":0})" << '\n' << R"({"t":"ku","k":0})" << '\n';  // the A key
      script << "key --delay 0 a\n";
    }
  }
  json << R"({"t":"mv","x":)" << kSentinelX << R"(,"y":)" << kSentinelY << "}\n";
  script << "mousemove " << kSentinelX << ' ' << kSentinelY << '\n';
}

bool pointerAt(Display *display, int x, int y) {
  Window root, child;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY,
                &mask);
  return rootX == x && rootY == y;
}

// Seconds from the start of the program to the sentinel move reaching the server;
// negative when the program failed or the sentinel never arrived.
double timeIntoServer(Display *display, const std::string &displayName,
                      const std::vector<std::string> &argv, const std::string &input,
                      const std::string &output) {
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 1, 1);
  XSync(display, False);
  auto start = std::chrono::steady_clock::now();
  // An empty WAYLAND_DISPLAY: inputsynth would drive a Wayland session first.
  Run run = timeRun(argv, input, output, {"DISPLAY=" + displayName, "WAYLAND_DISPLAY="});
  if (!run.ok) return -1;
  auto deadline = start + std::chrono::seconds(60);
  while (!pointerAt(display, kSentinelX, kSentinelY)) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#endif

}  // namespace

X11Figures measureX11(const std::string &inputsynth, const std::string &workDir, uint64_t actions,
                      int rounds) {
  X11Figures figures;
  figures.actions = actions;
#ifndef INPUTSYNTH_BENCH_X11
  (void)inputsynth;
  (void)workDir;
  (void)rounds;
  figures.note = "not measured: this build has no Xlib (libx11-dev)";
  return figures;
#else
  if (access(inputsynth.c_str(), X_OK) != 0) {
    figures.note = "not measured: " + inputsynth + " is not built (the X11 product)";
    return figures;
  }
  if (!onPath("Xvfb") || !onPath("xdotool")) {
    figures.note = "not measured: Xvfb or xdotool is not installed";
    return figures;
  }
  std::string ours = workDir + "/x11-actions.jsonl", theirs = workDir + "/x11-actions.xdo";
  std::string output = workDir + "/x11-output.txt";
  writeActions(ours, theirs, actions);
  Server server = startXvfb();
  if (server.display.empty()) {
    stopXvfb(server);
    figures.note = "not measured: Xvfb did not start";
    return figures;
  }
  Display *display = XOpenDisplay(server.display.c_str());
  if (display == nullptr) {
    stopXvfb(server);
    figures.note = "not measured: cannot open " + server.display;
    return figures;
  }
  std::vector<double> oursTimes, theirTimes;
  for (int round = 0; round < rounds; ++round) {
    double a = timeIntoServer(display, server.display, {inputsynth}, ours, output);
    double b = timeIntoServer(display, server.display, {"xdotool", "-"}, theirs, "/dev/null");
    if (a < 0 || b < 0) {
      figures.note = std::string("not measured: ") + (a < 0 ? "inputsynth" : "xdotool") +
                     " failed or its last move never reached the server";
      XCloseDisplay(display);
      stopXvfb(server);
      return figures;
    }
    oursTimes.push_back(a);
    theirTimes.push_back(b);
  }
  std::ifstream replies(output);
  std::string ready;
  std::getline(replies, ready);
  XCloseDisplay(display);
  stopXvfb(server);
  if (ready.find("\"accessibility\":true") == std::string::npos) {
    figures.note = "not measured: inputsynth did not find XTest on the server (" + ready + ")";
    return figures;
  }
  figures.measured = true;
  figures.oursPerSecond = static_cast<double>(actions) / median(oursTimes);
  figures.xdotoolPerSecond = static_cast<double>(actions) / median(theirTimes);
  return figures;
#endif
}

}  // namespace bench
