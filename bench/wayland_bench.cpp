// The Wayland figures (make bench): actions per second of inputsynth into a private
// headless sway, and characters per second of text typed into foot, a GTK3 text
// widget and xterm under sway's Xwayland, exact, against wtype typing the same text
// into the same kind of client on the same compositor; and long texts, pasted as
// lines of 1,000 characters, into foot and GTK3.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "json/writer.h"
#include "tests/wayland/sway.h"
#include "tests/wayland/terminal.h"

extern char **environ;

namespace {

constexpr int kRounds = 3;
// Seconds a typist may take for one text before its round counts as not finished.
constexpr double kTypingLimit = 60;
// For the long texts, one round each: wtype types some 230 characters a second, so
// 100,000 take it over 7 minutes; what arrived within this limit is its figure then.
constexpr double kLongTypingLimit = 150;
const size_t kLongLengths[] = {2000, 20000, 100000};
constexpr uint64_t kActions = 20000;
constexpr int kWidth = 1920, kHeight = 1080;

void appendUtf8(std::string &text, char32_t point) {
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (point >> 18));
    text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Mostly prose, with other scripts and characters beyond U+FFFF mixed in: about
// `characters` characters, some 270 of them distinct.
std::string mixedText(size_t characters, size_t &counted) {
  const char *sentence = "The quick brown fox jumps over the lazy dog; Grüße, мир, κόσμε! ";
  std::string text;
  counted = 0;
  char32_t cjk = 0x4E00, emoji = 0x1F600;
  while (counted < characters) {
    for (const char *c = sentence; *c != '\0'; ++c) {
      text += *c;
      if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++counted;
    }
    for (int i = 0; i < 8; ++i, ++counted) appendUtf8(text, cjk + (counted % 200));
    appendUtf8(text, emoji + (counted % 40));
    ++counted;
  }
  return text;
}

std::string jsonString(const std::string &text) {
  std::string json;
  json::appendString(json, text);
  return json;
}

pid_t spawn(const std::vector<std::string> &argv, const std::string &input,
            const std::vector<std::string> &env) {
  std::vector<char *> args, vars;
  for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  for (const auto &var : env) vars.push_back(const_cast<char *>(var.c_str()));
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Typing {
  double seconds = -1;
  bool exact = false;
  size_t arrived = 0;  // characters that the client had at the end
};

size_t countCharacters(const std::string &text) {
  size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// From the typist's start to the client having every character.
Typing typeInto(const wltest::Sway &sway, wltest::ClientKind kind,
                const std::vector<std::string> &argv, const std::string &input,
                const std::string &expected, double limit = kTypingLimit) {
  Typing typing;
  auto terminal = wltest::startClient(sway, kind, expected.size());
  if (!terminal->running() || !terminal->failure().empty()) return typing;
  // wtype reads its argument in the locale's encoding.
  std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
                               "XDG_RUNTIME_DIR=" + sway.runtimeDir(),
                               "WAYLAND_DISPLAY=" + sway.socket()};
  auto start = std::chrono::steady_clock::now();
  pid_t typist = spawn(argv, input, env);
  if (typist <= 0) return typing;
  std::string typed = terminal->typed(expected, limit);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A typist that did not finish in time is stopped: its figure is what arrived.
  if (typed != expected) kill(typist, SIGTERM);
  int status = 0;
  waitpid(typist, &status, 0);
  typing.exact = typed == expected;
  typing.seconds = seconds;
  typing.arrived = countCharacters(typed);
  return typing;
}

// Prose of `characters` characters, every one of them on a US keyboard.
std::string proseText(size_t characters) {
  const std::string sentence = "The quick brown fox jumps over the lazy dog, 0123456789 times! ";
  std::string text;
  while (text.size() < characters) text += sentence;
  text.resize(characters);
  return text;
}

// Lines of prose, as a pasted file has them: `characters` characters, a line feed
// every 64.
std::string proseLines(size_t characters) {
  const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789 times!\n";
  std::string text;
  while (text.size() < characters) text += line;
  text.resize(characters);
  return text;
}

// What a client shows of the text: a terminal's shell reads Return as a carriage return.
std::string asTyped(wltest::ClientKind kind, std::string text) {
  if (kind == wltest::ClientKind::foot || kind == wltest::ClientKind::xterm) {
    for (char &c : text) c = c == '\n' ? '\r' : c;
  }
  return text;
}

// One row of a long text, one round each: inputsynth's "txt" lines of 1,000 characters
// against wtype's one argument.
std::string longRow(const wltest::Sway &sway, wltest::ClientKind kind,
                    const std::string &inputsynth, const std::string &work, size_t characters) {
  std::string text = proseLines(characters), expected = asTyped(kind, text);
  std::string line = work + "/wayland-long-text.jsonl";
  {
    std::ofstream out(line);
    for (size_t at = 0; at < text.size(); at += 1000) {
      out << "{\"t\":\"txt\",\"s\":" << jsonString(text.substr(at, 1000)) << "}\n";
    }
  }
  const char *client = wltest::clientName(kind);
  Typing a = typeInto(sway, kind, {inputsynth}, line, expected, kLongTypingLimit);
  Typing b = typeInto(sway, kind, {"wtype", text}, "/dev/null", expected, kLongTypingLimit);
  std::fprintf(stderr,
               "%s, %zu characters in lines: inputsynth %.3f s (exact: %d), wtype %.3f s "
               "(exact: %d, %zu arrived)\n",
               client, characters, a.seconds, a.exact, b.seconds, b.exact, b.arrived);
  auto figure = [](const Typing &typing) {
    if (typing.seconds <= 0) return std::string("did not start");
    std::string rate = bench::grouped(static_cast<double>(typing.arrived) / typing.seconds);
    if (typing.exact) return rate;
    return rate + " (" + bench::grouped(static_cast<double>(typing.arrived)) + " arrived)";
  };
  char ratio[32] = "";
  if (a.exact && b.exact) std::snprintf(ratio, sizeof ratio, "%.1f", b.seconds / a.seconds);
  char row[512];
  std::snprintf(row, sizeof row,
                "| characters/s typed into %s, %s characters of prose in lines, `inputsynth` "
                "(exact: %s) vs `wtype` (exact: %s) | %s | %s | %s |\n",
                client, bench::grouped(static_cast<double>(characters)).c_str(),
                a.exact ? "yes" : "no", b.exact ? "yes" : "no", figure(a).c_str(),
                figure(b).c_str(), ratio);
  return row;
}

// One row: the same text typed by both, each into a fresh client, alternating.
std::string typingRow(const wltest::Sway &sway, wltest::ClientKind kind,
                      const std::string &inputsynth, const std::string &work, const char *what,
                      const std::string &text) {
  std::string line = work + "/wayland-text.jsonl";
  std::ofstream(line) << "{\"t\":\"txt\",\"s\":" << jsonString(text) << "}\n";
  std::vector<double> ours, theirs;
  bool oursExact = true, theirsExact = true;
  const char *client = wltest::clientName(kind);
  for (int round = 0; round < kRounds; ++round) {
    Typing a = typeInto(sway, kind, {inputsynth}, line, text);
    Typing b = typeInto(sway, kind, {"wtype", text}, "/dev/null", text);
    std::fprintf(stderr,
                 "%s, %s round %d: inputsynth %.3f s (exact: %d), wtype %.3f s (exact: %d)\n",
                 client, what, round + 1, a.seconds, a.exact, b.seconds, b.exact);
    if (a.seconds > 0) ours.push_back(a.seconds);
    if (b.seconds > 0) theirs.push_back(b.seconds);
    oursExact = oursExact && a.exact;
    theirsExact = theirsExact && b.exact;
  }
  size_t characters = countCharacters(text);
  char row[512];
  if (ours.size() == kRounds && theirs.size() == kRounds) {
    double a = static_cast<double>(characters) / bench::median(ours);
    double b = static_cast<double>(characters) / bench::median(theirs);
    std::snprintf(row, sizeof row,
                  "| characters/s typed into %s, %s %s characters, `inputsynth` (exact: %s) "
                  "vs `wtype` (exact: %s) | %s | %s | %.1f |\n",
                  client, bench::grouped(static_cast<double>(characters)).c_str(), what,
                  oursExact ? "yes" : "no", theirsExact ? "yes" : "no", bench::grouped(a).c_str(),
                  bench::grouped(b).c_str(), a / b);
  } else {
    std::snprintf(row, sizeof row,
                  "| characters/s typed into %s, %s | not measured: %s did not start or "
                  "finish | | |\n",
                  client, what, ours.size() != kRounds ? "inputsynth" : "wtype");
  }
  return row;
}

// A virtual keyboard that stays in the seat for the whole bench: a text widget gets
// the keyboard focus only while the seat has a keyboard, and wtype brings its own
// only once it types.
pid_t holdKeyboard(const std::string &inputsynth, const std::vector<std::string> &env, int &input) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> argv{inputsynth};
  std::vector<char *> args{argv[0].data(), nullptr}, vars;
  std::vector<std::string> all = env;
  for (char **var = environ; *var != nullptr; ++var) all.emplace_back(*var);
  for (auto &var : all) vars.push_back(var.data());
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  input = ends[1];
  return pid;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: wayland-bench INPUTSYNTH WORK_DIR [CHARACTERS]\n");
    return 2;
  }
  std::string inputsynth = argv[1], work = argv[2];
  size_t wanted = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 2000;
  wltest::Sway sway({{0, 0, kWidth, kHeight}}, true);
  if (!sway.running()) {
    std::printf("Wayland rows not measured: %s\n", sway.failure().c_str());
    return 0;
  }
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + sway.runtimeDir(),
                               "WAYLAND_DISPLAY=" + sway.socket()};

  // Actions: the process ends once the compositor has answered that it took them all.
  std::string actions = work + "/wayland-actions.jsonl";
  bench::writeActions(actions, kActions, kWidth, kHeight);
  std::vector<double> actionTimes;
  for (int round = 0; round < kRounds; ++round) {
    bench::Run run = bench::timeRun({inputsynth}, actions, work + "/wayland-output.txt", env);
    if (run.ok) actionTimes.push_back(run.seconds);
  }

  int keyboardInput = -1;
  pid_t keyboard = holdKeyboard(inputsynth, env, keyboardInput);
  std::vector<std::string> rows;
  size_t counted = 0;
  std::string prose = proseText(wanted), mixed = mixedText(wanted, counted);
  for (wltest::ClientKind kind :
       {wltest::ClientKind::foot, wltest::ClientKind::gtk, wltest::ClientKind::xterm}) {
    rows.push_back(typingRow(sway, kind, inputsynth, work, "prose (ASCII)", prose));
    rows.push_back(typingRow(sway, kind, inputsynth, work, "mixed-script", mixed));
  }
  for (size_t characters : kLongLengths) {
    for (wltest::ClientKind kind : {wltest::ClientKind::foot, wltest::ClientKind::gtk}) {
      rows.push_back(longRow(sway, kind, inputsynth, work, characters));
    }
  }
  close(keyboardInput);
  if (keyboard > 0) waitpid(keyboard, nullptr, 0);

  std::printf("| Wayland figure (headless sway %s) | ours | reference | ratio |\n", "1.7, pixman");
  std::printf("|---|---:|---:|---:|\n");
  if (actionTimes.size() == kRounds) {
    double perSecond = static_cast<double>(kActions) / bench::median(actionTimes);
    std::printf(
        "| actions/s into sway, %s actions (70%% moves, 15%% clicks, 15%% keys) | %s | "
        "| |\n",
        bench::grouped(kActions).c_str(), bench::grouped(perSecond).c_str());
  } else {
    std::printf("| actions/s into sway | not measured: inputsynth failed | | |\n");
  }
  for (const std::string &row : rows) std::printf("%s", row.c_str());
  std::printf(
      "\nMedians of %d rounds; text timed from the typist's start to the client having "
      "every character (a terminal's shell read every byte; a text widget's text is the "
      "text). Texts in lines: one round each; a typist that had not finished in %.0f s is "
      "stopped, and its figure is what had arrived by then.\n",
      kRounds, kLongTypingLimit);
  return 0;
}
