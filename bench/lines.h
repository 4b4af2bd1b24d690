// The command lines that the benchmarks measure: one typical line per command code,
// and a reproducible mixed stream such as a controller would write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bench {

struct SampleLine {
  std::string_view code;
  std::string_view line;
  // Lines that make the sample's effect visible when run once before it (a "reset"
  // with nothing held posts nothing); never part of what is timed.
  std::string_view prime;
};

// One typical line for each command code, and lines that are dropped.
std::span<const SampleLine> sampleLines();
std::span<const std::string_view> droppedLines();

// The sample of a code; empty when there is none.
std::string_view sampleFor(std::string_view code);

struct StreamMix {
  uint64_t moves = 0, relativeMoves = 0, clicks = 0, keys = 0, texts = 0, scrolls = 0, dropped = 0;
};

// `count` lines of mixed commands, each ended by LF, the same for the same seed.
// Presses are followed by their releases, so the state stays small however long
// the stream is. `mix`, when given, receives the number of lines of each kind.
std::string mixedStream(uint64_t count, uint64_t seed, StreamMix *mix = nullptr);

}  // namespace bench
