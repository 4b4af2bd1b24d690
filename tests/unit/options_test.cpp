// The command-line reader: the conventions both programs follow, on a small table of
// options (one with a value, one without).
#include "cli/options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::array kOptions{
    cli::Option{"display", "X,Y,W,H", "a display"},
    cli::Option{"log", "", "diagnostics"},
};
constexpr cli::Program kProgram{"prog", "A program.", kOptions};

struct Case {
  const char *what;
  std::vector<const char *> arguments;
  cli::Reading::Kind kind;
  std::vector<std::string> taken;  // "name=value" of every option taken, in order
  std::string refusal;
};

const Case kCases[] = {
    {"nothing", {}, cli::Reading::run, {}, ""},
    {"value after a blank", {"--display", "1,2,3,4"}, cli::Reading::run, {"display=1,2,3,4"}, ""},
    {"value after =", {"--display=1,2,3,4"}, cli::Reading::run, {"display=1,2,3,4"}, ""},
    {"a value may start with -",
     {"--display", "-5,0,1,1"},
     cli::Reading::run,
     {"display=-5,0,1,1"},
     ""},
    {"an = in the value stays", {"--display=a=b"}, cli::Reading::run, {"display=a=b"}, ""},
    {"an empty value after =", {"--display="}, cli::Reading::run, {"display="}, ""},
    {"repeats in order",
     {"--log", "--display", "1", "--display=2"},
     cli::Reading::run,
     {"log=", "display=1", "display=2"},
     ""},
    {"-- ends the options", {"--log", "--"}, cli::Reading::run, {"log="}, ""},
    {"--help", {"--help"}, cli::Reading::help, {}, ""},
    {"-h", {"-h"}, cli::Reading::help, {}, ""},
    {"--version", {"--version"}, cli::Reading::version, {}, ""},
    {"options before --help are taken",
     {"--log", "--help", "--bogus"},
     cli::Reading::help,
     {"log="},
     ""},
    {"an unknown option", {"--bogus"}, cli::Reading::refused, {}, "unknown option '--bogus'"},
    {"no abbreviations", {"--disp", "1"}, cli::Reading::refused, {}, "unknown option '--disp'"},
    {"an unknown short option", {"-x"}, cli::Reading::refused, {}, "unknown option '-x'"},
    {"a missing value",
     {"--display"},
     cli::Reading::refused,
     {},
     "--display wants a value, X,Y,W,H"},
    {"a value for an option without one",
     {"--log=yes"},
     cli::Reading::refused,
     {},
     "--log takes no value"},
    {"--help with a value", {"--help=all"}, cli::Reading::refused, {}, "--help takes no value"},
    {"an operand", {"file"}, cli::Reading::refused, {}, "takes no arguments, not 'file'"},
    {"- alone is an operand", {"-"}, cli::Reading::refused, {}, "takes no arguments, not '-'"},
    {"an operand after --",
     {"--", "--log"},
     cli::Reading::refused,
     {},
     "takes no arguments, not '--log'"},
    {"a refused value stops the reading",
     {"--display", "bad", "--log"},
     cli::Reading::refused,
     {"display=bad"},
     "bad display"},
};

TEST(Options, ReadByTheUsualConventions) {
  for (const Case &row : kCases) {
    std::vector<std::string> taken;
    cli::Reading reading =
        cli::read(row.arguments, kProgram, [&](const cli::Option &option, std::string_view value) {
          taken.push_back(std::string(option.name) + "=" + std::string(value));
          return std::string(value == "bad" ? "bad display" : "");
        });
    EXPECT_EQ(reading.kind, row.kind) << row.what;
    EXPECT_EQ(taken, row.taken) << row.what;
    EXPECT_EQ(reading.refusal, row.refusal) << row.what;
  }
}

TEST(Options, UsageListsEveryOptionWithItsValueAndTheBuiltIns) {
  std::string usage = cli::usage(kProgram);
  EXPECT_EQ(usage.rfind("usage: prog [OPTION]... < COMMANDS\nA program.\n", 0), 0u) << usage;
  for (const char *line :
       {"\n  --display X,Y,W,H      a display\n", "\n  --log                  diagnostics\n",
        "\n  -h, --help             ", "\n  --version              "}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line << " in\n" << usage;
  }
}

}  // namespace
