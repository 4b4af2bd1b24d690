// The GNOME figures (make bench-gnome): actions per second of inputsynth into a private
// headless mutter, and characters per second of text typed exactly into the text
// widgets of GTK3, GTK4 and Qt5 there, and under gnome-shell with its IBus. No other
// typist reaches GNOME's remote-desktop session to compare with.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "json/writer.h"
#include "tests/gnome/mutter.h"
#include "tests/process/process.h"

extern char **environ;

namespace {

constexpr int kRounds = 3;
constexpr uint64_t kActions = 20000;
// The monitor on which the compositor takes longest over its GTK client: there a
// text that came unpaced lost the client its connection in most rounds.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kReadyLimit = 10;  // seconds
constexpr auto kFocusLimit = std::chrono::seconds(30);
constexpr auto kTypingLimit = std::chrono::seconds(60);

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

pid_t spawn(std::vector<std::string> argv, int input) {
  std::vector<char *> args;
  for (auto &arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Seconds from the text's line written to the widget holding all of it; 0 when it did
// not come exactly in time. inputsynth is ready first: the widget gets the keyboard
// focus once the session's keyboard exists.
double typeInto(const gnometest::Mutter &mutter, const std::string &inputsynth, const char *toolkit,
                const std::string &text) {
  // Under gnome-shell as the session's user: IBus lets in no other.
  std::vector<std::string> command = mutter.asSessionUser();
  command.push_back(inputsynth);
  testproc::Process typist(command);
  bool ok = false;
  if (typist.readLine(kReadyLimit, ok) != R"({"t":"ready","accessibility":true})") return 0;
  std::string out = mutter.runtimeDir() + "/bench-" + toolkit;
  std::string ready = out + ".ready";
  unlink(ready.c_str());
  unlink(out.c_str());
  std::vector<std::string> window = mutter.asSessionUser();
  window.insert(window.end(),
                {"/usr/bin/python3", INPUTSYNTH_TEXT_WINDOW, "--toolkit", toolkit, "--out", out});
  pid_t client = spawn(window, -1);
  auto limit = std::chrono::steady_clock::now() + kFocusLimit;
  while (access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  double seconds = 0;
  if (access(ready.c_str(), F_OK) == 0) {
    std::string json;
    json::appendString(json, text);
    auto start = std::chrono::steady_clock::now();
    typist.write("{\"t\":\"txt\",\"s\":" + json + "}\n");
    auto until = start + kTypingLimit;
    while (std::chrono::steady_clock::now() < until) {
      if (readFile(out) == text) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (seconds == 0) {
    std::string typed = readFile(out);
    size_t at = 0;
    while (at < typed.size() && at < text.size() && typed[at] == text[at]) ++at;
    int status = 0;
    bool gone = waitpid(client, &status, WNOHANG) == client;
    if (gone) client = -1;
    std::fprintf(stderr, "  %s%s; %zu of %zu bytes typed, the first %zu right\n",
                 access(ready.c_str(), F_OK) == 0 ? "focused" : "never focused",
                 gone ? ", the client is gone" : "", typed.size(), text.size(), at);
  }
  typist.finish();
  end(client);
  return seconds;
}

}  // namespace

// Seconds from a batch of a hundred Shift+h by "kd" and "ku" written to the answer of
// the "chk" after it, a GTK3 text field focused: watched, inputsynth waits for IBus at
// each change of Shift; run as another user than the session's, IBus lets it in not
// and nothing is waited for. 0 when it could not be timed.
double shiftedKeys(const gnometest::Mutter &mutter, const std::string &inputsynth, bool watched) {
  std::vector<std::string> command;
  if (watched) command = mutter.asSessionUser();
  command.push_back(inputsynth);
  testproc::Process typist(command);
  bool ok = false;
  if (typist.readLine(kReadyLimit, ok) != R"({"t":"ready","accessibility":true})") return 0;
  std::string out = mutter.runtimeDir() + "/bench-keys";
  std::string ready = out + ".ready";
  unlink(ready.c_str());
  std::vector<std::string> window = mutter.asSessionUser();
  window.insert(window.end(),
                {"/usr/bin/python3", INPUTSYNTH_TEXT_WINDOW, "--toolkit", "gtk", "--out", out});
  pid_t client = spawn(window, -1);
  auto limit = std::chrono::steady_clock::now() + kFocusLimit;
  while (access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  double seconds = 0;
  if (access(ready.c_str(), F_OK) == 0) {
    std::string batch;
    for (int i = 0; i < 100; ++i) {
      batch += R"({"t":"kd","k":56})"
               "\n"
               R"({"t":"kd","k":4})"
               "\n"
               R"({"t":"ku","k":4})"
               "\n"
               R"({"t":"ku","k":56})"
               "\n";
    }
    auto start = std::chrono::steady_clock::now();
    typist.write(batch + R"({"t":"chk"})"
                         "\n");
    if (typist.readLine(kReadyLimit, ok) == R"({"t":"status","accessibility":true})") {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  typist.finish();
  end(client);
  return seconds;
}

// Characters per second into each toolkit's widget, the median of the rounds, or why
// not: a row of the table.
void typingRows(const gnometest::Mutter &mutter, const std::string &inputsynth,
                const std::string &text, const char *where, const char *what = "of prose") {
  // Characters, not bytes: UTF-8's continuation bytes do not count.
  double characters = static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
  const struct {
    const char *toolkit, *name;
  } clients[] = {{"gtk", "GTK3"}, {"gtk4", "GTK4"}, {"qt", "Qt5"}};
  for (const auto &client : clients) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
      double seconds = typeInto(mutter, inputsynth, client.toolkit, text);
      std::fprintf(stderr, "%s %s round %d: %.3f s\n", where, client.name, round + 1, seconds);
      if (seconds > 0) times.push_back(seconds);
    }
    if (times.size() == kRounds) {
      std::printf(
          "| characters/s typed into a %s text widget under %s, %s characters %s, "
          "exact | %s |\n",
          client.name, where, bench::grouped(characters).c_str(), what,
          bench::grouped(characters / bench::median(times)).c_str());
    } else {
      std::printf(
          "| characters/s typed into a %s text widget under %s | %zu of %d rounds exact |\n",
          client.name, where, times.size(), kRounds);
    }
  }
}

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gnome-bench INPUTSYNTH WORK_DIR [CHARACTERS]\n");
    return 2;
  }
  std::string inputsynth = argv[1], work = argv[2];
  size_t wanted = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 2000;
  gnometest::Mutter mutter({{kWidth, kHeight}});
  if (!mutter.running()) {
    std::printf("GNOME rows not measured: %s\n", mutter.failure().c_str());
    return 0;
  }
  mutter.enterSession();
  setenv("GDK_BACKEND", "wayland", 1);
  setenv("NO_AT_BRIDGE", "1", 1);

  // Actions: the process ends once the compositor has answered that it took them all.
  std::string actions = work + "/gnome-actions.jsonl";
  bench::writeActions(actions, kActions, kWidth, kHeight);
  std::vector<double> actionTimes;
  for (int round = 0; round < kRounds; ++round) {
    bench::Run run = bench::timeRun({inputsynth}, actions, work + "/gnome-output.txt");
    if (run.ok) actionTimes.push_back(run.seconds);
  }

  // Prose: every character of it is on the US layout of the headless session.
  const std::string sentence = "The quick brown fox jumps over the lazy dog, 0123456789 times! ";
  std::string text;
  while (text.size() < wanted) text += sentence;
  text.resize(wanted);
  std::printf("| GNOME figure (headless mutter 43, gnome-shell 43) | ours |\n|---|---:|\n");
  if (actionTimes.size() == kRounds) {
    std::printf("| actions/s into mutter, %s actions (70%% moves, 15%% clicks, 15%% keys) | %s |\n",
                bench::grouped(kActions).c_str(),
                bench::grouped(static_cast<double>(kActions) / bench::median(actionTimes)).c_str());
  } else {
    std::printf("| actions/s into mutter | not measured: inputsynth failed |\n");
  }
  setenv("QT_QPA_PLATFORM", "wayland", 1);
  typingRows(mutter, inputsynth, text, "mutter");
  mutter.stop();
  // The same under gnome-shell, whose IBus takes each key before the client; Qt asks
  // IBus itself, as a GNOME session sets it to.
  gnometest::Mutter shell({{kWidth, kHeight}}, false, gnometest::Compositor::shell);
  if (shell.running()) {
    shell.enterSession();
    setenv("QT_IM_MODULE", "ibus", 1);
    typingRows(shell, inputsynth, text, "gnome-shell");
    // What the US layout lacks goes through IBus, one commit a run of such characters.
    const std::string mixedSentence =
        "Gr\u00fc\u00dfe aus T\u014dky\u014d \u6771\u4eac \U0001F600, caf\u00e9 cr\u00e8me; ";
    std::string mixed;
    while (mixed.size() < wanted / 4) mixed += mixedSentence;
    typingRows(shell, inputsynth, mixed, "gnome-shell",
               "of mixed text (sentences of 34 with 7 runs beyond the US layout)");
    for (bool watched : {true, false}) {
      std::vector<double> times;
      for (int round = 0; round < kRounds; ++round) {
        double seconds = shiftedKeys(shell, inputsynth, watched);
        if (seconds > 0) times.push_back(seconds);
      }
      if (times.size() == kRounds) {
        std::printf(
            "| ms for 100 x Shift+h by kd/ku to the chk answer under gnome-shell, IBus %s "
            "| %.0f |\n",
            watched ? "watched" : "not watched", 1000 * bench::median(times));
      } else {
        std::printf("| 100 x Shift+h by kd/ku under gnome-shell, IBus %s | not measured |\n",
                    watched ? "watched" : "not watched");
      }
    }
  } else {
    std::printf("| text under gnome-shell | not measured: %s |\n", shell.failure().c_str());
  }
  std::printf(
      "\nMedians of %d rounds; text timed from its line written to the widget holding "
      "all of it.\n",
      kRounds);
  return 0;
}
