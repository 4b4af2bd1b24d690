// The four member readings over decoded command objects.
#include <cstdint>
#include <optional>
#include <string>

#include "fixture.h"

namespace {

struct ReadingCase {
  const char *value;  // the JSON value of member "v"
  bool present;
  std::optional<std::string> text;
  std::optional<double> asFloat;
  std::optional<int64_t> asInteger;
};

const ReadingCase kReadings[] = {
    {"1", true, std::nullopt, 1.0, 1},
    {"1.0", true, std::nullopt, 1.0, 1},
    {"3e0", true, std::nullopt, 3.0, 3},
    {"1e2", true, std::nullopt, 100.0, 100},
    {"-0", true, std::nullopt, 0.0, 0},
    {"1.5", true, std::nullopt, 1.5, std::nullopt},
    {"-7", true, std::nullopt, -7.0, -7},
    {"\"1\"", true, "1", std::nullopt, std::nullopt},  // a string is never a number
    {"\"100\"", true, "100", std::nullopt, std::nullopt},
    {"\"a\\u0062\\n\"", true, "ab\n", std::nullopt, std::nullopt},  // escapes resolved
    {"null", true, std::nullopt, std::nullopt, std::nullopt},
    {"true", true, std::nullopt, std::nullopt, std::nullopt},  // booleans are not numbers
    {"[1]", true, std::nullopt, std::nullopt, std::nullopt},
    {"{\"v\":1}", true, std::nullopt, std::nullopt, std::nullopt},
    // The edges of the signed 64-bit range.
    {"9223372036854775807", true, std::nullopt, 9223372036854775807.0, INT64_MAX},
    {"-9223372036854775808", true, std::nullopt, -9223372036854775808.0, INT64_MIN},
    {"9223372036854775808", true, std::nullopt, 9223372036854775808.0, std::nullopt},
    {"18446744073709551615", true, std::nullopt, 18446744073709551615.0, std::nullopt},
    {"-9223372036854775808.0", true, std::nullopt, -9223372036854775808.0, INT64_MIN},
    {"9.223372036854775807e18", true, std::nullopt, 9223372036854775808.0, std::nullopt},
    {"1e300", true, std::nullopt, 1e300, std::nullopt},
};

class Readings : public SimTest, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(Readings, EachWayOfReading) {
  const ReadingCase &c = GetParam();
  std::string line = std::string(R"({"t":"x","v":)") + c.value + "}";
  withCommand(line, [&](const channel::Command &command) {
    EXPECT_EQ(channel::hasMember(command, "v"), c.present);
    auto text = channel::readText(command, "v");
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.text);
    EXPECT_EQ(channel::readFloat(command, "v"), c.asFloat);
    EXPECT_EQ(channel::readInteger(command, "v"), c.asInteger);
  });
}

INSTANTIATE_TEST_SUITE_P(Values, Readings, ::testing::ValuesIn(kReadings));

TEST_F(SimTest, AbsentMembersAndExactNames) {
  withCommand(R"({"t":"x","X":1,"v ":2,"\u0076":3})", [](const channel::Command &command) {
    EXPECT_FALSE(channel::hasMember(command, "y"));
    EXPECT_EQ(channel::readFloat(command, "y"), std::nullopt);
    EXPECT_EQ(channel::readFloat(command, "x"), std::nullopt);  // case-sensitive
    EXPECT_EQ(channel::readInteger(command, "v"), 3);           // no trimming; escapes resolved
  });
}

TEST_F(SimTest, DuplicateMemberTheFirstCounts) {
  withCommand(R"({"t":"x","v":1,"v":2})", [](const channel::Command &command) {
    EXPECT_EQ(channel::readInteger(command, "v"), 1);
  });
}

}  // namespace
