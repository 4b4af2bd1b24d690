// inputsynth-sim: the whole program on the simulated desktop, with a trace of what
// would reach the system. Its options configure that desktop; the protocol is the same.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "channel/loop.h"
#include "platform/sim/sim_desktop.h"

namespace {

constexpr const char *kUsage =
    "usage: inputsynth-sim [options] < commands\n"
    "  --display X,Y,W,H     an active display (repeatable; default 0,0,1920,1080)\n"
    "  --no-displays         no active display at all\n"
    "  --cursor X,Y          the cursor location at start (default 0,0)\n"
    "  --trust LIST          answers of successive accessibility checks, e.g. no,no,yes;\n"
    "                        the last repeats (default yes)\n"
    "  --physical-flags MASK flags every created event carries (decimal or 0x hex)\n"
    "  --fail KINDS          comma list of source, cursor, mouse, key-down, key-up, scroll:\n"
    "                        that creation returns null\n"
    "  --trace PATH          where the trace goes; none for no trace (default standard error)\n";

[[noreturn]] void fail(const std::string &message) {
  std::fprintf(stderr, "inputsynth-sim: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::optional<double> parseNumber(std::string_view text) {
  std::string copy(text);
  if (copy.empty()) return std::nullopt;
  char *end = nullptr;
  errno = 0;
  double value = std::strtod(copy.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<double> parseNumbers(std::string_view option, std::string_view text, size_t count) {
  auto parts = split(text);
  std::vector<double> numbers;
  for (auto part : parts) {
    auto number = parseNumber(part);
    if (!number) break;
    numbers.push_back(*number);
  }
  if (parts.size() != count || numbers.size() != count) {
    fail(std::string(option) + " wants " + std::to_string(count) +
         " comma-separated numbers, not '" + std::string(text) + "'");
  }
  return numbers;
}

uint64_t parseMask(std::string_view text) {
  std::string copy(text);
  int base = copy.rfind("0x", 0) == 0 || copy.rfind("0X", 0) == 0 ? 16 : 10;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(copy.c_str(), &end, base);
  if (copy.empty() || copy[0] == '-' || errno != 0 || *end != '\0' ||
      end == copy.c_str() + (base == 16 ? 2 : 0)) {
    fail("--physical-flags wants a decimal or 0x hex mask, not '" + copy + "'");
  }
  return value;
}

std::vector<bool> parseTrust(std::string_view text) {
  std::vector<bool> answers;
  for (auto part : split(text)) {
    if (part == "yes") {
      answers.push_back(true);
    } else if (part == "no") {
      answers.push_back(false);
    } else {
      fail("--trust wants a comma list of yes and no, not '" + std::string(text) + "'");
    }
  }
  return answers;
}

std::set<sim::Creation> parseFailures(std::string_view text) {
  std::set<sim::Creation> kinds;
  for (auto part : split(text)) {
    if (part == "source") {
      kinds.insert(sim::Creation::source);
    } else if (part == "cursor") {
      kinds.insert(sim::Creation::cursor);
    } else if (part == "mouse") {
      kinds.insert(sim::Creation::mouse);
    } else if (part == "key-down") {
      kinds.insert(sim::Creation::keyDown);
    } else if (part == "key-up") {
      kinds.insert(sim::Creation::keyUp);
    } else if (part == "scroll") {
      kinds.insert(sim::Creation::scroll);
    } else {
      fail("--fail does not know '" + std::string(part) + "'");
    }
  }
  return kinds;
}

void configure(int argc, char **argv, sim::SimDesktop &desktop) {
  std::vector<CGRect> displays;
  bool noDisplays = false;
  desktop.trace = stderr;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (option == "--no-displays") {
      noDisplays = true;
      continue;
    }
    if (option != "--display" && option != "--cursor" && option != "--trust" &&
        option != "--physical-flags" && option != "--fail" && option != "--trace") {
      fail("unknown option '" + std::string(option) + "'");
    }
    if (i + 1 >= argc) fail(std::string(option) + " wants a value");
    std::string_view value = argv[++i];
    if (option == "--display") {
      auto n = parseNumbers(option, value, 4);
      displays.push_back(CGRect{{n[0], n[1]}, {n[2], n[3]}});
    } else if (option == "--cursor") {
      auto n = parseNumbers(option, value, 2);
      desktop.cursor = CGPoint{n[0], n[1]};
    } else if (option == "--trust") {
      desktop.trustAnswers = parseTrust(value);
    } else if (option == "--physical-flags") {
      desktop.physicalFlags = parseMask(value);
    } else if (option == "--fail") {
      desktop.failing = parseFailures(value);
    } else if (value == "none") {
      desktop.trace = nullptr;
    } else {
      desktop.trace = std::fopen(std::string(value).c_str(), "w");
      if (desktop.trace == nullptr) {
        fail("cannot write the trace to '" + std::string(value) + "': " + std::strerror(errno));
      }
    }
  }
  if (noDisplays && !displays.empty()) fail("--no-displays and --display exclude each other");
  if (noDisplays) desktop.displays.clear();
  if (!displays.empty()) desktop.displays = displays;
}

}  // namespace

int main(int argc, char **argv) {
  sim::SimDesktop &desktop = sim::desktop();
  desktop.keepLog = false;  // the trace is the record; memory stays bounded
  configure(argc, argv, desktop);
  channel::startUp();
  return channel::serve(STDIN_FILENO);
}
