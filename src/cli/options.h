// The command line of our programs, read by the usual conventions: long options with
// "--opt=value" or "--opt value", "-h", "--help", "--version", and "--" to end them.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

struct Option {
  std::string_view name;       // the long name, without its "--"
  std::string_view valueName;  // empty: an option without a value
  std::string_view help;       // one line of the usage text
};

struct Program {
  std::string_view name;
  std::string_view summary;  // what the program does, for the usage text
  std::span<const Option> options;
};

// Takes one option given, with its value; returns why the value is refused, or
// nothing when it is taken.
using OnOption = std::function<std::string(const Option &option, std::string_view value)>;

struct Reading {
  enum Kind { run, help, version, refused } kind = run;
  std::string refusal;  // for refused: the reason, one line
};

// Reads the arguments after the program name, each option handed to onOption in the
// order given; stops at the first refusal, at --help or -h, and at --version.
Reading read(std::span<const char *const> arguments, const Program &program,
             const OnOption &onOption);

std::string usage(const Program &program);

// The refusal as one line on standard error, then exit status 2.
[[noreturn]] void exitRefused(const Program &program, std::string_view reason);

// read(), then what a program does with the outcome before it serves any input:
// usage or version on standard output and exit 0, or the refusal as one line on
// standard error and exit 2.
void readOrExit(int argc, const char *const *argv, const Program &program,
                const OnOption &onOption);

}  // namespace cli
