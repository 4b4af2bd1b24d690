// Each program types the same text into a fresh xterm running `cat > file` on a
// private Xvfb; a run lasts from the program's start until the file holds the whole
// text, so what is timed is the text as the client received it.
#include "bench/x11_text_rows.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/timing.h"
#include "tests/x11/sample_texts.h"
#include "tests/x11/xvfb.h"

#ifdef INPUTSYNTH_BENCH_X11
#include <X11/Xlib.h>
#endif

extern char **environ;

namespace bench {

namespace {

#ifdef INPUTSYNTH_BENCH_X11

using Clock = std::chrono::steady_clock;
// Longest a text may take to arrive; xdotool's default delay is some 12 ms a key.
constexpr auto kArrivalLimit = std::chrono::seconds(240);
// The text is complete, or no byte has come for this long.
constexpr auto kQuiet = std::chrono::seconds(5);

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

size_t characters(const std::string &utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

pid_t spawn(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// A fresh xterm with `cat > file` in it, under the pointer (there is no window
// manager: the keyboard goes to the window under the pointer).
pid_t startXterm(Display *display, const std::string &file) {
  std::string ready = file + ".ready";
  unlink(ready.c_str());
  unlink(file.c_str());
  pid_t pid = spawn({"xterm", "-u8", "-geometry", "160x50+0+0", "-e", "sh", "-c",
                     R"(printf x > "$1"; exec cat > "$2")", "sh", ready, file});
  auto deadline = Clock::now() + std::chrono::seconds(20);
  struct stat info {};
  while (stat(ready.c_str(), &info) != 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Window root = DefaultRootWindow(display), child = 0;
  XWarpPointer(display, 0, root, 0, 0, 0, 0, 200, 200);
  while (child == 0 && Clock::now() < deadline) {
    Window rootReturn = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unlink(ready.c_str());
  return child == 0 ? -1 : pid;
}

TextRun typeInto(Display *display, const std::vector<std::string> &argv, const std::string &input,
                 const std::string &expected, const std::string &file) {
  TextRun run;
  pid_t xterm = startXterm(display, file);
  if (xterm <= 0) return run;
  // Let xterm settle before the clock starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto start = Clock::now();
  Run program;
  std::thread typist([&] { program = timeRun(argv, input, "/dev/null"); });
  auto lastGrowth = Clock::now(), arrived = lastGrowth;
  std::string got;
  while (Clock::now() - start < kArrivalLimit && Clock::now() - lastGrowth < kQuiet) {
    std::string now = contents(file);
    if (now.size() != got.size()) lastGrowth = arrived = Clock::now();
    got = now;
    if (got.size() >= expected.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  typist.join();
  stop(xterm);
  unlink(file.c_str());
  run.measured = program.ok;
  run.exact = got == expected;
  while (run.inPlace < got.size() && run.inPlace < expected.size() &&
         got[run.inPlace] == expected[run.inPlace]) {
    ++run.inPlace;
  }
  double seconds = std::chrono::duration<double>(arrived - start).count();
  run.charsPerSecond = seconds > 0 ? static_cast<double>(characters(got)) / seconds : 0;
  return run;
}

TextFigures measureText(Display *display, const std::string &inputsynth, const std::string &work,
                        const std::string &name, const std::string &text) {
  TextFigures figures;
  figures.text = name;
  figures.characters = characters(text);
  figures.bytes = text.size();
  std::string commands = work + "/x11-text.jsonl", plain = work + "/x11-text.txt";
  std::ofstream(commands) << [&] {
    std::string lines;
    for (size_t at = 0, end; at < text.size(); at = end) {
      end = text.find('\n', at) + 1;
      lines += "{\"t\":\"txt\",\"s\":" + xtest::jsonString(text.substr(at, end - at)) + "}\n";
    }
    return lines;
  }();
  std::ofstream(plain) << text;
  std::string file = work + "/x11-text-xterm.out";
  figures.ours = typeInto(display, {inputsynth}, commands, text, file);
  figures.xdotoolNoDelay = typeInto(display, {"xdotool", "type", "--delay", "0", "--file", plain},
                                    "/dev/null", text, file);
  figures.xdotoolDefault =
      typeInto(display, {"xdotool", "type", "--file", plain}, "/dev/null", text, file);
  return figures;
}

#endif

}  // namespace

X11TextFigures measureX11Text(const std::string &inputsynth, const std::string &workDir,
                              size_t asciiCharacters, size_t mixedCharacters) {
  X11TextFigures figures;
#ifndef INPUTSYNTH_BENCH_X11
  (void)inputsynth;
  (void)workDir;
  (void)asciiCharacters;
  (void)mixedCharacters;
  figures.note = "not measured: this build has no Xlib (libx11-dev)";
  return figures;
#else
  if (access(inputsynth.c_str(), X_OK) != 0) {
    figures.note = "not measured: " + inputsynth + " is not built (the X11 product)";
    return figures;
  }
  if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("xterm")) {
    figures.note = "not measured: Xvfb, xdotool or xterm is not installed";
    return figures;
  }
  xtest::Xvfb server(1280, 800);
  if (!server.running()) {
    figures.note = "not measured: " + server.failure();
    return figures;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  Display *display = XOpenDisplay(server.display().c_str());
  if (display == nullptr) {
    figures.note = "not measured: cannot open " + server.display();
    return figures;
  }
  figures.texts.push_back(
      measureText(display, inputsynth, workDir, "ASCII prose", xtest::asciiProse(asciiCharacters)));
  // The scripts take two to four bytes a character.
  figures.texts.push_back(measureText(display, inputsynth, workDir, "mixed scripts",
                                      xtest::mixedScripts(mixedCharacters * 2)));
  XCloseDisplay(display);
  figures.measured = true;
  return figures;
#endif
}

}  // namespace bench
