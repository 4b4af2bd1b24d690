// Framing of the input bytes into lines, and the repair of invalid UTF-8.
#include "channel/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../synth/utf8_repairs.h"
#include "channel/utf8.h"

namespace {

// Frames `input`, fed in pieces of `piece` bytes, and returns the lines delivered.
std::vector<std::string> frame(const std::string &input, size_t piece) {
  channel::LineFramer framer;
  std::vector<std::string> lines;
  auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
  for (size_t at = 0; at < input.size(); at += piece) {
    size_t size = std::min(piece, input.size() - at);
    framer.feed(input.data() + at, size, onLine);
  }
  framer.finish(onLine);
  return lines;
}

struct FramingCase {
  std::string input;
  std::vector<std::string> lines;
};

const FramingCase kFraming[] = {
    {"", {}},
    {"\n", {""}},
    {"a\nb\n", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},      // CR before LF removed
    {"a\r\r\n", {"a\r"}},            // only one CR
    {"a\rb\n", {"a\rb"}},            // a CR elsewhere stays
    {"last", {"last"}},              // a last line without LF
    {"a\nlast\r", {"a", "last\r"}},  // no LF, so the CR is not a line end
    {"\n\n  \n", {"", "", "  "}},    // empty lines are lines
    {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
};

TEST(Framing, LinesAtLineFeeds) {
  for (const auto &c : kFraming) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
      EXPECT_EQ(frame(c.input, piece), c.lines) << "piece " << piece << " input " << c.input;
    }
  }
}

TEST(Framing, OverLongLinesAreDroppedWholeAndTheNextIsServed) {
  const std::string atLimit(channel::kMaxLineBytes, 'x');
  const std::string overLimit(channel::kMaxLineBytes + 1, 'y');
  for (size_t piece : {size_t{4096}, size_t{65536}, channel::kMaxLineBytes * 3}) {
    auto lines = frame(atLimit + "\n" + overLimit + "\nnext\n" + overLimit, piece);
    ASSERT_EQ(lines.size(), 2u) << piece;
    EXPECT_EQ(lines[0].size(), channel::kMaxLineBytes);
    EXPECT_EQ(lines[1], "next");
  }
}

TEST(Utf8Repair, MaximalSubpartsBecomeReplacementCharacters) {
  for (const auto &c : kRepairs) {
    std::string scratch;
    EXPECT_EQ(std::string(channel::repairUtf8(c.bytes, scratch)), c.repaired) << c.bytes;
  }
}

TEST(Framing, LinesArriveRepaired) {
  EXPECT_EQ(frame("{\"s\":\"\xFF\"}\r\n", 1), std::vector<std::string>{"{\"s\":\"" FFFD "\"}"});
}

}  // namespace
