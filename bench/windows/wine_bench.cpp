// The Windows figures (make bench-windows): actions per second of inputsynth.exe into
// Wine and exact characters per second into a Windows window, against a minimal C
// program that calls SendInput once per action, in the same private Wine desktop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "process/process.h"
#include "windows/wine/wine.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds from the first command to the reply of a "chk" after the last: every
// command read, carried out and injected.
double timeCommands(const std::string &input) {
  testproc::Process inputsynth(wine::desktop().command("inputsynth.exe"));
  bool ok = false;
  inputsynth.readLine(60, ok);
  auto start = Clock::now();
  inputsynth.write(input + "{\"t\":\"chk\"}\n");
  inputsynth.readLine(600, ok);
  double seconds = since(start);
  inputsynth.finish();
  return ok ? seconds : -1;
}

// The floor's own timing of its SendInput calls, from its output line `name N seconds`.
double floorSeconds(long moves, long characters, const char *name) {
  testproc::Outcome outcome =
      testproc::run(wine::desktop().command("sendinput-floor.exe",
                                            {std::to_string(moves), std::to_string(characters)}),
                    "");
  size_t at = outcome.out.find(name);
  if (at == std::string::npos) return -1;
  long count = 0;
  double seconds = -1;
  std::sscanf(outcome.out.c_str() + at + std::string(name).size(), " %ld %lf", &count, &seconds);
  return seconds;
}

std::string movesInput(long moves) {
  std::string input;
  for (long i = 0; i < moves; ++i) {
    input += "{\"t\":\"mv\",\"x\":" + std::to_string(1 + i % 1200) +
             ",\"y\":" + std::to_string(1 + (i * 7) % 780) + "}\n";
  }
  return input;
}

// Mixed-script text, as txt lines of 100 characters, each character one UTF-16 unit so
// that characters and units are one count.
std::vector<std::string> textLines(long characters, std::vector<unsigned> &units) {
  const std::u16string alphabet =
      u"The quick brown fox. Съешь же ещё этих булок. Καλημέρα. שלום. こんにちは世界。";
  std::vector<std::string> lines;
  std::string line;
  for (long i = 0; i < characters; ++i) {
    char16_t unit = alphabet[static_cast<size_t>(i) % alphabet.size()];
    units.push_back(unit);
    if (unit < 0x80) {
      line += static_cast<char>(unit);
    } else if (unit < 0x800) {
      line += static_cast<char>(0xc0 | (unit >> 6));
      line += static_cast<char>(0x80 | (unit & 0x3f));
    } else {
      line += static_cast<char>(0xe0 | (unit >> 12));
      line += static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
      line += static_cast<char>(0x80 | (unit & 0x3f));
    }
    if ((i + 1) % 100 == 0 || i + 1 == characters) {
      lines.push_back("{\"t\":\"txt\",\"s\":\"" + line + "\"}\n");
      line.clear();
    }
  }
  return lines;
}

struct TextFigures {
  double injected = -1;   // seconds to the chk reply
  double delivered = -1;  // seconds until the window had every character
  bool exact = false;
};

TextFigures timeText(long characters) {
  TextFigures figures;
  testproc::Process window(wine::desktop().command("observer.exe", {"chars"}));
  bool ok = false;
  if (window.readLine(60, ok).rfind("ready", 0) != 0) return figures;
  std::vector<unsigned> units;
  std::string input;
  for (const std::string &line : textLines(characters, units)) input += line;
  testproc::Process inputsynth(wine::desktop().command("inputsynth.exe"));
  inputsynth.readLine(60, ok);
  auto start = Clock::now();
  inputsynth.write(input + "{\"t\":\"chk\"}\n");
  inputsynth.readLine(600, ok);
  figures.injected = since(start);
  std::vector<unsigned> received;
  while (received.size() < units.size()) {
    std::string line = window.readLine(30, ok);
    if (!ok) break;
    unsigned unit = 0;
    if (std::sscanf(line.c_str(), "char %u", &unit) == 1) received.push_back(unit);
  }
  figures.delivered = since(start);
  figures.exact = received == units;
  inputsynth.finish();
  window.finish();
  return figures;
}

void row(const char *figure, double ours, double floor) {
  std::printf("| %s | %.0f | %.0f | %.2f |\n", figure, ours, floor, floor > 0 ? ours / floor : 0);
}

}  // namespace

int main() {
  wine::Desktop &desktop = wine::desktop();
  if (!desktop.ready()) {
    std::printf("Windows figures skipped: %s\n", desktop.failure().c_str());
    return 0;
  }
  constexpr long kMoves = 5000;
  constexpr long kCharacters = 3000;
  constexpr int kRounds = 3;
  double moves = 1e300, floorMoves = 1e300, floorText = 1e300;
  TextFigures text{1e300, 1e300, true};
  std::string input = movesInput(kMoves);
  // The best of a few rounds: the machine is shared, and the least disturbed round is
  // the closest to what the programs themselves cost.
  for (int round = 0; round < kRounds; ++round) {
    double seconds = timeCommands(input);
    if (seconds > 0) moves = std::min(moves, seconds);
    seconds = floorSeconds(kMoves, 0, "moves");
    if (seconds > 0) floorMoves = std::min(floorMoves, seconds);
    seconds = floorSeconds(0, kCharacters, "characters");
    if (seconds > 0) floorText = std::min(floorText, seconds);
    TextFigures typed = timeText(kCharacters);
    text.exact = text.exact && typed.exact;
    if (typed.injected > 0) text.injected = std::min(text.injected, typed.injected);
    if (typed.delivered > 0) text.delivered = std::min(text.delivered, typed.delivered);
  }
  std::printf(
      "| figure (Wine 8, private Xvfb, best of %d) | inputsynth.exe | SendInput floor | ratio |\n",
      kRounds);
  std::printf("|---|---:|---:|---:|\n");
  row("absolute moves/s, 5,000 `mv` lines vs one SendInput per move", kMoves / moves,
      kMoves / floorMoves);
  row("characters/s injected, 3,000 in `txt` lines of 100 vs one SendInput per character",
      kCharacters / text.injected, kCharacters / floorText);
  std::printf("| characters/s received by a window, every one exact: %s | %.0f | | |\n",
              text.exact ? "yes" : "NO", kCharacters / text.delivered);
  return text.exact ? 0 : 1;
}
