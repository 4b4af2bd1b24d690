// Doubles as the writer puts them in replies, the trace and --log: the shortest digits
// that read back, laid out as the plain std::to_chars lays them out. Where the C++
// library has that function, it is the oracle over many values of every kind (here
// and in the Windows build under Wine, whose C library rounds otherwise).
#include "json/number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string written(double value) {
  std::string out;
  json::appendNumber(out, value);
  return out;
}

TEST(Number, ShortestDigitsFixedOrWithExponentWhicheverIsShorter) {
  struct Row {
    double value;
    const char *text;
  };
  const Row rows[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {512, "512"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {123.456, "123.456"},
      {1e6, "1e+06"},  // shorter than 1000000
      {1e15, "1e+15"},
      {1e-5, "1e-05"},
      {0.001, "0.001"},  // as long as 1e-03: fixed on a tie
      {0.0001, "1e-04"},
      {1.5e-7, "1.5e-07"},
      {1e21, "1e+21"},
      {1e23, "1e+23"},
      {1e100, "1e+100"},
      {std::ldexp(1.0, -20), "9.5367431640625e-07"},
      // Whole values from 2^53 up, in fixed notation, are written exactly.
      {std::ldexp(1.0, 70), "1180591620717411303424"},
      {123456789012345680000.0, "123456789012345683968"},
      {123456789012345678.0, "123456789012345680"},
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {9007199254740991.0, "9007199254740991"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {2.2250738585072009e-308, "2.225073858507201e-308"},  // the greatest subnormal
      {5e-310, "5e-310"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-2.5e-300, "-2.5e-300"},
  };
  for (const Row &row : rows) EXPECT_EQ(written(row.value), row.text) << row.text;
}

#if defined(__cpp_lib_to_chars)

// Every value, with either sign, written as std::to_chars writes it; the first few
// that differ are reported.
void expectAsToChars(const std::vector<double> &values) {
  std::vector<std::string> differ;
  for (double magnitude : values) {
    for (double value : {magnitude, -magnitude}) {
      char oracle[400];
      auto end = std::to_chars(oracle, oracle + sizeof oracle, value).ptr;
      std::string ours = written(value);
      if (ours != std::string(oracle, end) && differ.size() < 10) {
        differ.push_back(std::string(oracle, end) + " written as " + ours);
      }
    }
  }
  EXPECT_EQ(differ, std::vector<std::string>{}) << values.size() << " values";
}

double withBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A value and the doubles on either side of it.
void addWithNeighbours(std::vector<double> &values, double value) {
  values.push_back(value);
  values.push_back(std::nextafter(value, 0.0));
  values.push_back(std::nextafter(value, std::numeric_limits<double>::infinity()));
}

TEST(Number, PowersOfTwoAndOfTenAndTheirNeighbours) {
  std::vector<double> values;
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    addWithNeighbours(values, std::ldexp(1.0, exponent));
  }
  for (int exponent = -323; exponent <= 308; ++exponent) {
    std::string power = "1e";
    power += std::to_string(exponent);
    addWithNeighbours(values, std::strtod(power.c_str(), nullptr));
  }
  values.pop_back();  // past the greatest double: infinity
  expectAsToChars(values);
}

TEST(Number, WholeValuesAroundTheEdgesOfExactIntegers) {
  std::vector<double> values;
  for (double edge : {std::ldexp(1.0, 53), std::ldexp(1.0, 63), std::ldexp(1.0, 64), 1e15, 1e16,
                      1e17, 1e21, 1e22}) {
    double below = edge, above = edge;
    for (int step = 0; step < 2000; ++step) {
      values.push_back(below = std::nextafter(below, 0.0));
      values.push_back(above = std::nextafter(above, 1e300));
    }
  }
  for (int whole = 0; whole < 100000; ++whole) values.push_back(whole);
  expectAsToChars(values);
}

TEST(Number, RandomDoublesSubnormalsAndShortDecimals) {
  std::mt19937_64 random(20261231);
  std::vector<double> values;
  for (int i = 0; i < 100000; ++i) {
    double value = withBits(random() & 0x7FFFFFFFFFFFFFFF);
    if (std::isfinite(value)) values.push_back(value);
  }
  for (int i = 0; i < 20000; ++i) values.push_back(withBits(random() & 0x000FFFFFFFFFFFFF));
  // Decimals of a few digits, as commands carry them: 12.5, 0.07, 3e-12 ...
  std::uniform_int_distribution<int> digits(1, 17), exponent(-330, 310);
  for (int i = 0; i < 50000; ++i) {
    int count = digits(random);
    std::string text = std::to_string(random() % 10 + 1);
    for (int d = 1; d < count; ++d) text += static_cast<char>('0' + random() % 10);
    text += 'e';  // appended in place: GCC 12 at -O3 warns (-Wrestrict) about "e" + string
    text += std::to_string(exponent(random));
    double value = std::strtod(text.c_str(), nullptr);
    if (std::isfinite(value)) values.push_back(value);
  }
  expectAsToChars(values);
}

#endif

}  // namespace
