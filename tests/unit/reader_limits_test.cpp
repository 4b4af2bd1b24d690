// The reader's own limits: a leading byte-order mark, and integer literals beyond
// [-2^63, 2^64) found outside strings, wherever they stand in the line.
#include "channel/reader_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReaderLimits, IntegersBeyondRangeOutsideStrings) {
  struct Row {
    std::string line;
    bool beyond;
  };
  const Row rows[] = {
      {R"({"t":"md","b":-9223372036854775808})", false},  // -2^63, the least
      {R"({"t":"md","b":-9223372036854775809})", true},
      {R"({"t":"md","b":9223372036854775808})", false},   // 2^63 is in range
      {R"({"t":"md","b":18446744073709551615})", false},  // 2^64 - 1, the greatest
      {R"({"t":"md","b":18446744073709551616})", true},
      {R"({"t":"md","b":-18446744073709551615})", true},
      {R"({"t":"md","b":99999999999999999999})", true},  // as many digits as 2^64
      {R"({"t":"md","b":123456789012345678901234567890})", true},
      {R"([0,-0,1,-1,1844674407370955161])", false},
      {R"([1,2,-9223372036854775809])", true},
      // Fractions and exponents make a float: the parser's range, not this one.
      {R"({"x":18446744073709551616.0})", false},
      {R"({"x":18446744073709551616e0})", false},
      {R"({"x":-18446744073709551616E-3})", false},
      {R"({"x":1e18446744073709551616})", false},
      {R"({"x":0.123456789012345678901234567890})", false},
      // Digits in strings are text, also after escaped quotes and backslashes.
      {R"({"t":"txt","s":"18446744073709551616"})", false},
      {R"({"18446744073709551616":1})", false},
      {R"({"s":"a\",\"x\":18446744073709551616"})", false},
      {R"({"s":"a\\","x":18446744073709551616})", true},
      {R"({"s":"\u0022","x":18446744073709551616})", true},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(channel::holdsIntegerBeyondRange(row.line), row.beyond) << row.line;
  }
}

TEST(ReaderLimits, AnIntegerBeyondRangeIsFoundAtEveryOffset) {
  // The scan probes the line at intervals: a long number anywhere must still be met.
  for (size_t offset = 0; offset < 45; ++offset) {
    std::string pad(offset, ' ');
    EXPECT_TRUE(channel::holdsIntegerBeyondRange(pad + "[-9223372036854775809]")) << offset;
    EXPECT_TRUE(channel::holdsIntegerBeyondRange(pad + "[18446744073709551616]")) << offset;
    EXPECT_FALSE(channel::holdsIntegerBeyondRange(pad + "[-9223372036854775808]")) << offset;
    EXPECT_FALSE(channel::holdsIntegerBeyondRange(pad + "[18446744073709551615]")) << offset;
  }
}

TEST(ReaderLimits, ByteOrderMarkOnlyAsTheFirstBytes) {
  EXPECT_TRUE(channel::startsWithByteOrderMark("\xEF\xBB\xBF{\"t\":\"chk\"}"));
  EXPECT_TRUE(channel::startsWithByteOrderMark("\xEF\xBB\xBF"));
  EXPECT_FALSE(channel::startsWithByteOrderMark(" \xEF\xBB\xBF{\"t\":\"chk\"}"));
  EXPECT_FALSE(channel::startsWithByteOrderMark("\xEF\xBB"));
  EXPECT_FALSE(channel::startsWithByteOrderMark("{\"t\":\"txt\",\"s\":\"\xEF\xBB\xBF\"}"));
}

}  // namespace
