// The benchmarks' lines do what they stand for: each code's sample is carried out,
// the bad lines are dropped, and the mixed stream is exact, reproducible and
// leaves nothing held.
#include "bench/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channel/dispatch.h"
#include "fixture.h"

namespace {

std::vector<std::string> splitLines(const std::string &stream) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < stream.size();) {
    size_t lf = stream.find('\n', at);
    if (lf == std::string::npos) {
      lines.push_back(stream.substr(at) + " (no LF)");
      break;
    }
    lines.push_back(stream.substr(at, lf - at));
    at = lf + 1;
  }
  return lines;
}

bool allSampleCodesDispatched() {
  for (const auto &sample : bench::sampleLines()) {
    auto handlers = channel::handlers();
    if (std::none_of(handlers.begin(), handlers.end(),
                     [&](const channel::Handler &h) { return h.code == sample.code; })) {
      return false;
    }
  }
  return true;
}

using BenchLines = SimTest;

TEST_F(BenchLines, EverySampleOfADispatchedCodeIsCarriedOut) {
  for (const channel::Handler &handler : channel::handlers()) {
    SCOPED_TRACE(std::string(handler.code));
    const bench::SampleLine *sample = nullptr;
    for (const auto &candidate : bench::sampleLines()) {
      if (candidate.code == handler.code) sample = &candidate;
    }
    ASSERT_NE(sample, nullptr) << "a code of the dispatch table has no sample line";
    if (!sample->prime.empty()) line(sample->prime);
    size_t before = desktop().log.size();
    testing::internal::CaptureStdout();
    line(sample->line);
    std::string replies = testing::internal::GetCapturedStdout();
    EXPECT_GT(desktop().log.size(), before) << sample->line << " posted nothing";
    if (handler.code == "chk") {
      EXPECT_NE(replies.find(R"("t":"status")"), std::string::npos);
    }
    line(R"({"t":"reset"})");
  }
}

TEST_F(BenchLines, BadLinesAreDropped) {
  for (std::string_view bad : bench::droppedLines()) {
    line(bad);
    EXPECT_TRUE(desktop().log.empty()) << bad;
  }
}

TEST(MixedStream, HasExactlyTheLinesAskedForAndTheirCounts) {
  // Small counts leave no room for a press and its release at the end.
  for (uint64_t count : {1, 2, 3, 17, 5000}) {
    bench::StreamMix mix;
    std::string stream = bench::mixedStream(count, 42, &mix);
    auto lines = splitLines(stream);
    ASSERT_EQ(lines.size(), count);
    EXPECT_EQ(stream.back(), '\n');
    EXPECT_EQ(mix.moves + mix.relativeMoves + mix.clicks + mix.keys + mix.texts + mix.scrolls +
                  mix.dropped,
              count);
    EXPECT_EQ(mix.clicks % 2, 0u);
    EXPECT_EQ(mix.keys % 2, 0u);
  }
  bench::StreamMix mix;
  bench::mixedStream(100000, 1, &mix);
  for (uint64_t kind :
       {mix.moves, mix.relativeMoves, mix.clicks, mix.keys, mix.texts, mix.scrolls, mix.dropped}) {
    EXPECT_GT(kind, 1000u) << "every kind of line is well represented";
  }
}

TEST(MixedStream, IsTheSameForTheSameSeed) {
  EXPECT_EQ(bench::mixedStream(2000, 9), bench::mixedStream(2000, 9));
  EXPECT_NE(bench::mixedStream(2000, 9), bench::mixedStream(2000, 10));
}

TEST_F(BenchLines, MixedStreamLeavesNothingHeldAndDropsOnlyItsBadLines) {
  if (!allSampleCodesDispatched()) GTEST_SKIP() << "not every command code is carried out yet";
  bench::StreamMix mix;
  auto lines = splitLines(bench::mixedStream(20000, 3, &mix));
  uint64_t silent = 0;
  for (const auto &text : lines) {
    size_t before = desktop().log.size();
    line(text);
    if (desktop().log.size() == before) ++silent;
    ASSERT_LE(synth::state.buttonsDown.size(), 1u) << text;
    ASSERT_LE(synth::state.keysDown.size(), 1u) << text;
  }
  EXPECT_TRUE(synth::state.buttonsDown.empty());
  EXPECT_TRUE(synth::state.keysDown.empty());
  EXPECT_EQ(silent, mix.dropped);
}

}  // namespace
