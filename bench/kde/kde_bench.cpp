// The KDE figures (make bench-kde): actions per second of inputsynth into a private
// headless KWin, and characters per second of text typed into a GTK3 and a Qt5 text
// widget there, exact. No other typist reaches KWin's fake input to compare with.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "json/writer.h"
#include "tests/kde/kwin.h"
#include "tests/kde/text_client.h"
#include "tests/process/process.h"

namespace {

constexpr int kRounds = 3;
constexpr uint64_t kActions = 20000;
// The output on which a compositor takes longest over its GTK client (as measured on
// GNOME's).
constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kReadyLimit = 10;  // seconds
constexpr double kTypingLimit = 120;

// Seconds from the text's line written to the widget holding all of it; 0 when it did
// not come exactly in time.
double typeInto(const kdetest::Kwin &kwin, const std::string &inputsynth,
                const std::string &toolkit, const std::string &text) {
  kdetest::TextClient client(kwin, toolkit);
  if (!client.ready()) {
    std::fprintf(stderr, "  the %s window never got the focus\n", toolkit.c_str());
    return 0;
  }
  testproc::Process typist({inputsynth});
  bool ok = false;
  if (typist.readLine(kReadyLimit, ok) != R"({"t":"ready","accessibility":true})") return 0;
  std::string json;
  json::appendString(json, text);
  auto start = std::chrono::steady_clock::now();
  typist.write("{\"t\":\"txt\",\"s\":" + json + "}\n");
  std::string typed = client.textOnce(text, kTypingLimit);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (typed != text) {
    size_t at = 0;
    while (at < typed.size() && at < text.size() && typed[at] == text[at]) ++at;
    std::fprintf(stderr, "  %s%s: %zu of %zu bytes typed, the first %zu right\n", toolkit.c_str(),
                 client.running() ? "" : ", the client is gone", typed.size(), text.size(), at);
    seconds = 0;
  }
  typist.finish();
  return seconds;
}

void row(const char *what, size_t count, const std::vector<double> &times) {
  if (times.size() == kRounds) {
    std::printf("| %s, %s | %s |\n", what, bench::grouped(static_cast<double>(count)).c_str(),
                bench::grouped(static_cast<double>(count) / bench::median(times)).c_str());
  } else {
    std::printf("| %s | not measured: not exact in time |\n", what);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: kde-bench INPUTSYNTH WORK_DIR [CHARACTERS [gtk|qt]]\n");
    return 2;
  }
  std::string inputsynth = argv[1], work = argv[2];
  size_t wanted = argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 2000;
  // One toolkit alone, for a long measurement.
  std::string only = argc == 5 ? argv[4] : "";
  kdetest::Kwin kwin(kdetest::KwinSetup{1, "us", {inputsynth}, kWidth, kHeight});
  if (!kwin.running()) {
    std::printf("KDE rows not measured: %s\n", kwin.failure().c_str());
    return 0;
  }
  kwin.enterSession();

  // Actions: the process ends once KWin has answered that it took them all.
  std::string actions = work + "/kde-actions.jsonl";
  bench::writeActions(actions, kActions, kWidth, kHeight);
  std::vector<double> actionTimes;
  for (int round = 0; round < kRounds; ++round) {
    bench::Run run = bench::timeRun({inputsynth}, actions + "", work + "/kde-output.txt");
    if (run.ok) actionTimes.push_back(run.seconds);
  }

  // Prose: every character of it is on the US layout.
  const std::string sentence = "The quick brown fox jumps over the lazy dog, 0123456789 times! ";
  std::string text;
  while (text.size() < wanted) text += sentence;
  text.resize(wanted);
  std::vector<double> gtk, qt;
  for (int round = 0; round < kRounds; ++round) {
    if (only != "qt") {
      double seconds = typeInto(kwin, inputsynth, "gtk", text);
      std::fprintf(stderr, "GTK round %d: %.3f s\n", round + 1, seconds);
      if (seconds > 0) gtk.push_back(seconds);
    }
    if (only != "gtk") {
      double seconds = typeInto(kwin, inputsynth, "qt", text);
      std::fprintf(stderr, "Qt round %d: %.3f s\n", round + 1, seconds);
      if (seconds > 0) qt.push_back(seconds);
    }
  }

  std::printf("| KDE figure (headless KWin 5.27, one output %d x %d) | ours |\n|---|---:|\n",
              kWidth, kHeight);
  if (actionTimes.size() == kRounds) {
    std::printf("| actions/s into KWin, %s actions (70%% moves, 15%% clicks, 15%% keys) | %s |\n",
                bench::grouped(kActions).c_str(),
                bench::grouped(static_cast<double>(kActions) / bench::median(actionTimes)).c_str());
  } else {
    std::printf("| actions/s into KWin | not measured: inputsynth failed |\n");
  }
  if (only != "qt") row("characters/s typed into a GTK3 text widget, exact", wanted, gtk);
  if (only != "gtk") row("characters/s typed into a Qt5 text widget, exact", wanted, qt);
  std::printf(
      "\nMedians of %d rounds; text timed from its line written to the widget holding "
      "all of it.\n",
      kRounds);
  return 0;
}
