// Sample lines per code and the mixed command stream of the throughput run.
#include "bench/lines.h"

#include <array>

namespace bench {

namespace {

constexpr std::array kSamples{
    SampleLine{"mv", R"({"t":"mv","x":512.5,"y":384})", ""},
    SampleLine{"rm", R"({"t":"rm","dx":3,"dy":-2})", ""},
    SampleLine{"md", R"({"t":"md","x":100,"y":200,"b":0})", ""},
    SampleLine{"mu", R"({"t":"mu","x":100,"y":200,"b":0})", ""},
    SampleLine{"wh", R"({"t":"wh","dx":0,"dy":-30})", ""},
    SampleLine{"kd", R"({"t":"kd","k":0})", ""},
    SampleLine{"ku", R"({"t":"ku","k":0})", ""},
    SampleLine{"txt", R"({"t":"txt","s":"hello"})", ""},
    SampleLine{"reset", R"({"t":"reset"})", R"({"t":"md","b":0})"},
    SampleLine{"chk", R"({"t":"chk"})", ""},
};

// What a buggy controller might send; each is dropped for a different reason.
constexpr std::array<std::string_view, 7> kDropped{
    R"({"t":"mv","x":1,)",          // not one whole JSON text
    R"(move 10 20)",                // not JSON at all
    R"([{"t":"mv","x":1,"y":2}])",  // an array, not an object
    R"({"x":3,"y":4})",             // no "t"
    R"({"t":"MV","x":1,"y":2})",    // codes are case-sensitive
    R"()",                          // an empty line
    R"({"t":"mv","x":1,"y":2}})",   // a second text after the object
};

constexpr std::array<std::string_view, 8> kTexts{
    "hello",
    "ok",
    "Gr\xC3\xBC\xC3\x9F"
    "e",
    "a b c",
    "42",
    "caf\xC3\xA9",
    "\xE2\x82\xAC"
    "5",
    "line\\n",
};

// Letters, digits, Return, Space and, now and then, left Shift.
constexpr std::array<int, 8> kKeys{0, 11, 17, 29, 36, 49, 56, 3};

// splitmix64: small, fast, and the same sequence everywhere.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

void appendCoordinate(std::string &out, Random &random, uint64_t limit) {
  out += std::to_string(random.below(limit));
  if (random.below(4) == 0) out += ".5";
}

void appendSigned(std::string &out, Random &random, uint64_t magnitude) {
  out += std::to_string(static_cast<int64_t>(random.below(2 * magnitude + 1)) -
                        static_cast<int64_t>(magnitude));
}

}  // namespace

std::span<const SampleLine> sampleLines() { return kSamples; }
std::span<const std::string_view> droppedLines() { return kDropped; }

std::string_view sampleFor(std::string_view code) {
  for (const auto &sample : kSamples) {
    if (sample.code == code) return sample.line;
  }
  return {};
}

std::string mixedStream(uint64_t count, uint64_t seed, StreamMix *mix) {
  StreamMix counts;
  Random random{seed};
  std::string out;
  out.reserve(count * 32);
  for (uint64_t lines = 0; lines < count;) {
    uint64_t pick = random.below(100);
    bool room = count - lines >= 2;  // a press and its release
    if (pick < 45 || ((pick >= 60 && pick < 78) && !room)) {
      out += R"({"t":"mv","x":)";
      appendCoordinate(out, random, 1920);
      out += R"(,"y":)";
      appendCoordinate(out, random, 1080);
      out += "}\n";
      ++counts.moves;
      lines += 1;
    } else if (pick < 60) {
      out += R"({"t":"rm","dx":)";
      appendSigned(out, random, 40);
      out += R"(,"dy":)";
      appendSigned(out, random, 40);
      out += "}\n";
      ++counts.relativeMoves;
      lines += 1;
    } else if (pick < 70) {
      std::string button = std::to_string(random.below(8) == 0 ? 1 : 0);
      out += R"({"t":"md","b":)" + button + "}\n";
      out += R"({"t":"mu","b":)" + button + "}\n";
      counts.clicks += 2;
      lines += 2;
    } else if (pick < 78) {
      std::string key = std::to_string(kKeys[random.below(kKeys.size())]);
      out += R"({"t":"kd","k":)" + key + "}\n";
      out += R"({"t":"ku","k":)" + key + "}\n";
      counts.keys += 2;
      lines += 2;
    } else if (pick < 85) {
      out += R"({"t":"txt","s":")";
      out += kTexts[random.below(kTexts.size())];
      out += "\"}\n";
      ++counts.texts;
      lines += 1;
    } else if (pick < 93) {
      out += R"({"t":"wh","dx":0,"dy":)";
      appendSigned(out, random, 120);
      out += "}\n";
      ++counts.scrolls;
      lines += 1;
    } else {
      out += kDropped[random.below(kDropped.size())];
      out += '\n';
      ++counts.dropped;
      lines += 1;
    }
  }
  if (mix != nullptr) *mix = counts;
  return out;
}

}  // namespace bench
