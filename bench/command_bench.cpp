// The cost of one command line, for every code in the dispatch table: end to end
// (framing, repair, decoding, dispatch, the operation, posting to the simulated
// desktop without a log or trace), next to simdjson's parse alone and framing alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench/lines.h"
#include "channel/decode.h"
#include "channel/dispatch.h"
#include "channel/framing.h"
#include "platform/desktop/desktop.h"
#include "platform/quartz/quartz.h"
#include "platform/sim/sim_desktop.h"
#include "synth/state.h"

namespace {

// The starting state of a process, on a desktop that keeps nothing of what it gets.
void freshState() {
  sim::SimDesktop &desktop = sim::desktop();
  platform::installDesktop(&desktop);
  desktop.reset();
  desktop.keepLog = false;
  if (synth::state.source != nullptr) CFRelease(synth::state.source);
  synth::state = synth::InjectionState{};
  synth::state.source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
  synth::setStartingValues();
}

// Replies of "chk" go to /dev/null while a benchmark runs, through the same
// line-buffered standard output as in the process.
class QuietOutput {
 public:
  QuietOutput() {
    std::cout.flush();
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  QuietOutput(const QuietOutput &) = delete;
  QuietOutput &operator=(const QuietOutput &) = delete;

 private:
  int saved_ = -1;
};

// Whether the lines reach a handler that does something: a benchmark of a line
// that is silently dropped would measure nothing of interest.
bool carriedOut(const std::vector<std::string> &lines, std::string_view prime) {
  freshState();
  sim::SimDesktop &desktop = sim::desktop();
  desktop.keepLog = true;
  channel::Decoder decoder;
  if (!prime.empty()) channel::serveLine(decoder, prime);
  size_t before = desktop.log.size();
  for (const auto &line : lines) channel::serveLine(decoder, line);
  bool acted = desktop.log.size() > before;
  freshState();
  return acted;
}

// Each iteration feeds one line; `lines` are cycled through.
void endToEnd(benchmark::State &state, const std::vector<std::string> &lines, bool dropped,
              std::string_view prime) {
  QuietOutput quiet;
  if (!dropped && !carriedOut(lines, prime)) {
    state.SkipWithError("the line was dropped, not carried out");
    return;
  }
  freshState();
  std::vector<std::string> bytes;
  for (const auto &line : lines) bytes.push_back(line + '\n');
  channel::Decoder decoder;
  channel::LineFramer framer;
  auto onLine = [&](std::string_view line) { channel::serveLine(decoder, line); };
  size_t next = 0;
  for (auto _ : state) {
    const std::string &line = bytes[next];
    framer.feed(line.data(), line.size(), onLine);
    if (++next == bytes.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void decoderAlone(benchmark::State &state, const std::vector<std::string> &lines, bool dropped) {
  std::vector<simdjson::padded_string> padded;
  for (const auto &line : lines) padded.emplace_back(line);
  simdjson::dom::parser parser;
  if (!dropped) {
    for (const auto &line : padded) {
      if (parser.parse(line).error() != simdjson::SUCCESS) {
        state.SkipWithError("the line is not JSON");
        return;
      }
    }
  }
  size_t next = 0;
  for (auto _ : state) {
    auto result = parser.parse(padded[next]);
    benchmark::DoNotOptimize(result.error());
    if (++next == padded.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void framingAlone(benchmark::State &state, const std::vector<std::string> &lines) {
  std::vector<std::string> bytes;
  for (const auto &line : lines) bytes.push_back(line + '\n');
  channel::LineFramer framer;
  size_t delivered = 0;
  auto onLine = [&](std::string_view line) {
    benchmark::DoNotOptimize(line.data());
    ++delivered;
  };
  size_t next = 0;
  for (auto _ : state) {
    const std::string &line = bytes[next];
    framer.feed(line.data(), line.size(), onLine);
    if (++next == bytes.size()) next = 0;
  }
  if (delivered != static_cast<size_t>(state.iterations())) {
    state.SkipWithError("the framer did not deliver every line");
  }
  state.SetItemsProcessed(state.iterations());
}

// The three figures of one kind of line, under NAME/<what>.
void registerLines(const std::string &name, std::vector<std::string> lines, bool dropped,
                   std::string_view prime) {
  benchmark::RegisterBenchmark(
      ("EndToEnd/" + name).c_str(),
      [lines, dropped, prime](benchmark::State &state) { endToEnd(state, lines, dropped, prime); });
  benchmark::RegisterBenchmark(
      ("Decoder/" + name).c_str(),
      [lines, dropped](benchmark::State &state) { decoderAlone(state, lines, dropped); });
  benchmark::RegisterBenchmark(("Framing/" + name).c_str(),
                               [lines](benchmark::State &state) { framingAlone(state, lines); });
}

void registerAll() {
  for (const channel::Handler &handler : channel::handlers()) {
    std::string code(handler.code);
    std::string_view prime;
    for (const auto &sample : bench::sampleLines()) {
      if (sample.code == handler.code) prime = sample.prime;
    }
    std::string_view line = bench::sampleFor(handler.code);
    if (line.empty()) {
      // A new code without a sample still shows up, as a failed benchmark.
      benchmark::RegisterBenchmark(("EndToEnd/" + code).c_str(), [](benchmark::State &state) {
        state.SkipWithError("no sample line for this code in bench/lines.cpp");
        for (auto _ : state) {
        }
      });
      continue;
    }
    registerLines(code, {std::string(line)}, false, prime);
  }
  std::vector<std::string> dropped(bench::droppedLines().begin(), bench::droppedLines().end());
  registerLines("dropped", dropped, true, "");
  // The throughput run's mix, line by line, so the in-process figure sits beside it.
  std::vector<std::string> mixed;
  std::string stream = bench::mixedStream(4096, 7);
  for (size_t at = 0; at < stream.size();) {
    size_t lf = stream.find('\n', at);
    mixed.push_back(stream.substr(at, lf - at));
    at = lf + 1;
  }
  registerLines("mixed", mixed, true, "");
}

}  // namespace

int main(int argc, char **argv) {
  // As in the process: replies leave at each line feed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
