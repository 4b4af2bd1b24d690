// Each program types the same text into a fresh client on a private Xvfb: xterm
// running `cat > file`, or a GTK3 text view that writes its text to a file
// (tests/clients/text_window.py); a run lasts from the program's start until the file
// holds the whole text, so what is timed is the text as the client received it.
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
#include "tests/x11/keymap_changes.h"
#include "tests/x11/sample_texts.h"
#include "tests/x11/xvfb.h"

#ifdef INPUTSYNTH_BENCH_X11
#include <X11/Xlib.h>
#endif

#include <poll.h>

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

// Waits until the file exists, 20 s at most.
bool appears(const std::string &file, Clock::time_point deadline) {
  struct stat info {};
  while (stat(file.c_str(), &info) != 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return stat(file.c_str(), &info) == 0;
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
  appears(ready, deadline);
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

// A fresh GTK3 text view that writes its whole text to the file, once it has the focus.
pid_t startGtk(const std::string &file) {
  std::string ready = file + ".ready";
  unlink(ready.c_str());
  unlink(file.c_str());
  std::string runtime = file + ".runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  pid_t pid = spawn({INPUTSYNTH_TEXT_WINDOW, "--toolkit", "gtk", "--out", file});
  bool focused = pid > 0 && appears(ready, Clock::now() + std::chrono::seconds(20));
  unlink(ready.c_str());
  if (!focused) stop(pid);
  return focused ? pid : -1;
}

TextRun typeInto(Display *display, bool gtk, const std::vector<std::string> &argv,
                 const std::string &input, const std::string &expected, const std::string &file) {
  TextRun run;
  pid_t client = gtk ? startGtk(file) : startXterm(display, file);
  if (client <= 0) return run;
  // Let the client settle before the clock starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xtest::KeymapChanges keymapChanges(display);
  keymapChanges.take();  // what the server told of before the text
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
  run.keymapChanges = keymapChanges.take();
  stop(client);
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

std::string commandLines(const std::string &text) {
  std::string lines;
  for (size_t at = 0, end; at < text.size(); at = end) {
    end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines += "{\"t\":\"txt\",\"s\":" + xtest::jsonString(text.substr(at, end - at)) + "}\n";
  }
  return lines;
}

TextFigures measureText(Display *display, bool gtk, const std::string &inputsynth,
                        const std::string &work, const std::string &name, const std::string &text) {
  TextFigures figures;
  figures.text = name;
  figures.client = gtk ? "GTK3" : "xterm";
  figures.characters = characters(text);
  figures.bytes = text.size();
  std::string commands = work + "/x11-text.jsonl", plain = work + "/x11-text.txt";
  std::ofstream(commands) << commandLines(text);
  std::ofstream(plain) << text;
  std::string file = work + "/x11-text-client.out";
  figures.ours = typeInto(display, gtk, {inputsynth}, commands, text, file);
  figures.xdotoolNoDelay = typeInto(
      display, gtk, {"xdotool", "type", "--delay", "0", "--file", plain}, "/dev/null", text, file);
  figures.xdotoolDefault =
      typeInto(display, gtk, {"xdotool", "type", "--file", plain}, "/dev/null", text, file);
  return figures;
}

// 240 characters that no common layout has, each once, in words of eight: Cyrillic,
// Greek, Hebrew, Latin-1 and Latin Extended-A letters.
std::string distinctCharacters() {
  std::vector<char32_t> points;
  for (char32_t c = 0x410; c <= 0x44f; ++c) points.push_back(c);  // 64 Cyrillic
  for (char32_t c = 0x391; c <= 0x3a9; ++c) {
    if (c != 0x3a2) points.push_back(c);  // 24 Greek capitals
  }
  for (char32_t c = 0x3b1; c <= 0x3c9; ++c) points.push_back(c);  // 25 Greek small
  for (char32_t c = 0x5d0; c <= 0x5ea; ++c) points.push_back(c);  // 27 Hebrew
  for (char32_t c = 0xc0; c <= 0xff; ++c) {
    if (c != 0xd7 && c != 0xf7) points.push_back(c);  // 62 Latin-1 letters
  }
  for (char32_t c = 0x100; points.size() < 240; ++c) points.push_back(c);  // Latin Extended-A
  std::string text;
  for (size_t i = 0; i < points.size(); ++i) {
    char32_t c = points[i];
    if (c < 0x800) {
      text += static_cast<char>(0xc0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      text += static_cast<char>(0xe0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      text += static_cast<char>(0x80 | (c & 0x3f));
    }
    if (i % 8 == 7) text += i + 1 == points.size() ? "\n" : " ";
  }
  return text;
}

// inputsynth types the text into a fresh xterm; once a "chk" shows it carried all of
// it out, its input ends: the seconds until it exits.
EndFigures measureEnd(Display *display, const std::string &inputsynth, const std::string &work,
                      const std::string &name, const std::string &text) {
  EndFigures figures;
  figures.text = name;
  std::string file = work + "/x11-end-client.out";
  pid_t xterm = startXterm(display, file);
  if (xterm <= 0) return figures;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int in[2], out[2];
  if (pipe(in) != 0) return figures;
  if (pipe(out) != 0) return close(in[0]), close(in[1]), figures;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char *> args{const_cast<char *>(inputsynth.c_str()), nullptr};
  pid_t pid = -1;
  bool spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  std::string lines = commandLines(text) + "{\"t\":\"chk\"}\n";
  bool written = spawned;
  for (size_t at = 0; written && at < lines.size();) {
    ssize_t n = write(in[1], lines.data() + at, lines.size() - at);
    written = n > 0;
    at += n > 0 ? static_cast<size_t>(n) : 0;
  }
  // The "ready" line, then the answer to the "chk".
  size_t newlines = 0;
  auto deadline = Clock::now() + kArrivalLimit;
  while (written && newlines < 2 && Clock::now() < deadline) {
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    char buffer[256];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) newlines += buffer[i] == '\n';
  }
  auto end = Clock::now();
  close(in[1]);
  int status = -1;
  if (spawned) waitpid(pid, &status, 0);
  auto exited = Clock::now();
  close(out[0]);
  stop(xterm);
  unlink(file.c_str());
  figures.measured = newlines == 2 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  figures.seconds = std::chrono::duration<double>(exited - end).count();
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
  std::string ascii = xtest::asciiProse(asciiCharacters);
  // The scripts take two to four bytes a character.
  std::string mixed = xtest::mixedScripts(mixedCharacters * 2);
  std::string distinct = distinctCharacters();
  for (bool gtk : {false, true}) {
    figures.texts.push_back(measureText(display, gtk, inputsynth, workDir, "ASCII prose", ascii));
    figures.texts.push_back(measureText(display, gtk, inputsynth, workDir, "mixed scripts", mixed));
    figures.texts.push_back(measureText(display, gtk, inputsynth, workDir,
                                        "distinct characters absent from the keymap", distinct));
  }
  std::string longAscii = xtest::asciiProse(100000);
  figures.ends.push_back(measureEnd(display, inputsynth, workDir, "one emoji, then 100,000 ASCII",
                                    "\U0001F600\n" + longAscii));
  figures.ends.push_back(measureEnd(display, inputsynth, workDir, "100,000 ASCII, then one emoji",
                                    longAscii + "\U0001F600\n"));
  XCloseDisplay(display);
  figures.measured = true;
  return figures;
#endif
}

}  // namespace bench
