// Reading a command line: options in the order given, values attached or following.
#include "cli/options.h"

#include <cstdio>
#include <cstdlib>

#include "cli/version.h"

namespace cli {

namespace {

const Option *find(const Program &program, std::string_view name) {
  for (const Option &option : program.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

Reading refuse(std::string reason) { return Reading{Reading::refused, std::move(reason)}; }

// Built by appending: GCC 12 at -O3 takes "literal" + std::string for an overlapping
// copy (-Wrestrict).
std::string quoted(std::string_view text) {
  std::string out(1, '\'');
  out += text;
  out += '\'';
  return out;
}

}  // namespace

Reading read(std::span<const char *const> arguments, const Program &program,
             const OnOption &onOption) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      // Neither program takes operands, so nothing may follow.
      if (i + 1 < arguments.size())
        return refuse("takes no arguments, not " + quoted(arguments[i + 1]));
      break;
    }
    if (argument == "-h") return Reading{Reading::help, ""};
    if (argument.substr(0, 2) != "--") {
      if (argument.size() > 1 && argument[0] == '-') {
        return refuse("unknown option " + quoted(argument));
      }
      return refuse("takes no arguments, not " + quoted(argument));
    }
    std::string_view name = argument.substr(2);
    std::string_view attached;
    bool hasAttached = false;
    if (size_t equals = name.find('='); equals != std::string_view::npos) {
      attached = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasAttached = true;
    }
    if (name == "help" || name == "version") {
      if (hasAttached) return refuse("--" + std::string(name) + " takes no value");
      return Reading{name == "help" ? Reading::help : Reading::version, ""};
    }
    const Option *option = find(program, name);
    if (option == nullptr) return refuse("unknown option " + quoted("--" + std::string(name)));
    std::string_view value;
    if (option->valueName.empty()) {
      if (hasAttached) return refuse("--" + std::string(name) + " takes no value");
    } else if (hasAttached) {
      value = attached;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return refuse("--" + std::string(name) + " wants a value, " + std::string(option->valueName));
    }
    std::string refusal = onOption(*option, value);
    if (!refusal.empty()) return refuse(std::move(refusal));
  }
  return Reading{};
}

std::string usage(const Program &program) {
  std::string text = "usage: " + std::string(program.name) + " [OPTION]... < COMMANDS\n" +
                     std::string(program.summary) + "\n\nOptions:\n";
  auto line = [&](const std::string &left, std::string_view help) {
    constexpr size_t kColumn = 25;
    text += "  " + left;
    text += left.size() + 2 < kColumn ? std::string(kColumn - left.size() - 2, ' ') : "  ";
    // A help text of several lines continues in the same column.
    for (char c : help) text += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
    text += "\n";
  };
  for (const Option &option : program.options) {
    std::string left("--");
    left += option.name;
    if (!option.valueName.empty()) {
      left += ' ';
      left += option.valueName;
    }
    line(left, option.help);
  }
  line("-h, --help", "this help, then exit");
  line("--version", "the version, then exit");
  return text;
}

void readOrExit(int argc, const char *const *argv, const Program &program,
                const OnOption &onOption) {
  std::span<const char *const> arguments(argv, static_cast<size_t>(argc));
  if (!arguments.empty()) arguments = arguments.subspan(1);
  Reading reading = read(arguments, program, onOption);
  switch (reading.kind) {
    case Reading::run:
      return;
    case Reading::help:
      std::fputs(usage(program).c_str(), stdout);
      std::exit(0);
    case Reading::version:
      std::printf("%.*s %.*s\n", static_cast<int>(program.name.size()), program.name.data(),
                  static_cast<int>(version().size()), version().data());
      std::exit(0);
    case Reading::refused:
      exitRefused(program, reading.refusal);
  }
}

void exitRefused(const Program &program, std::string_view reason) {
  std::string name(program.name);
  std::string line = name + ": " + std::string(reason) + " (see " + name + " --help)\n";
  std::fputs(line.c_str(), stderr);
  std::exit(2);
}

}  // namespace cli
