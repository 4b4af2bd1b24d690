// inputsynth-sim: the whole program on the simulated desktop, with a trace of what
// would reach the system when asked. Its options configure that desktop; the
// protocol is the same.
#include <unistd.h>

#include <array>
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

#include "channel/diagnostics.h"
#include "channel/input.h"
#include "channel/loop.h"
#include "cli/options.h"
#include "platform/desktop/desktop.h"
#include "platform/sim/sim_desktop.h"

namespace {

constexpr std::array kOptions{
    cli::Option{"display", "X,Y,W,H",
                "an active display; repeats add displays\n(default one, 0,0,1920,1080)"},
    cli::Option{"no-displays", "", "no active display at all"},
    cli::Option{"cursor", "X,Y", "the cursor location at start (default 0,0)"},
    cli::Option{"trust", "LIST",
                "answers of successive accessibility checks, e.g.\nno,no,yes; the last repeats; "
                "repeats add up\n(default yes)"},
    cli::Option{"physical-flags", "MASK", "flags every created event carries (decimal or\n0x hex)"},
    cli::Option{"fail", "KINDS",
                "comma list of source, cursor, mouse, key-down,\nkey-up, scroll: that creation "
                "returns null;\nrepeats add up"},
    cli::Option{"trace", "PATH",
                "write the trace to PATH; - or /dev/stderr:\nstandard error; none: no trace "
                "(the default)"},
    cli::Option{"log", "",
                "a line on standard error for every line dropped,\nmember defaulted and event "
                "not created"},
};

constexpr cli::Program kSim{
    "inputsynth-sim",
    "Runs inputsynth on a simulated desktop: the same JSON commands on standard\n"
    "input and replies on standard output; the events that would reach the system\n"
    "go to the trace.",
    kOptions};

// What the options ask for, checked as a whole once all are read.
struct Settings {
  std::vector<CGRect> displays;
  bool noDisplays = false;
  std::optional<std::string> tracePath;
};

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

// A finite number. strtod's ERANGE is not a refusal: on overflow the value is
// infinite, refused as such; on underflow it is the number as it rounds.
std::optional<double> parseNumber(std::string_view text) {
  std::string copy(text);
  if (copy.empty()) return std::nullopt;
  char *end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// `count` comma-separated numbers; nothing when the text is not exactly that.
std::optional<std::vector<double>> parseNumbers(std::string_view text, size_t count) {
  auto parts = split(text);
  if (parts.size() != count) return std::nullopt;
  std::vector<double> numbers;
  for (auto part : parts) {
    auto number = parseNumber(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

std::string wants(std::string_view option, std::string_view what, std::string_view value) {
  return "--" + std::string(option) + " wants " + std::string(what) + ", not '" +
         std::string(value) + "'";
}

// A display the display services could describe: a positive size, finite edges.
std::string addDisplay(Settings &settings, std::string_view value) {
  auto n = parseNumbers(value, 4);
  if (!n) return wants("display", "X,Y,W,H (4 comma-separated numbers)", value);
  CGRect display{{(*n)[0], (*n)[1]}, {(*n)[2], (*n)[3]}};
  if (!(display.size.width > 0 && display.size.height > 0)) {
    return wants("display", "a positive width and height", value);
  }
  if (!std::isfinite(display.origin.x + display.size.width) ||
      !std::isfinite(display.origin.y + display.size.height)) {
    return wants("display", "edges within the range of a double", value);
  }
  settings.displays.push_back(display);
  return "";
}

std::optional<uint64_t> parseMask(std::string_view text) {
  std::string copy(text);
  int base = copy.rfind("0x", 0) == 0 || copy.rfind("0X", 0) == 0 ? 16 : 10;
  const char *digits = copy.c_str() + (base == 16 ? 2 : 0);
  // strtoull would take a sign or blanks; a mask is digits only.
  if (*digits == '\0' || std::strspn(digits, "0123456789abcdefABCDEF") != std::strlen(digits)) {
    return std::nullopt;
  }
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(digits, &end, base);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

std::string addTrust(sim::SimDesktop &desktop, std::string_view value) {
  std::vector<bool> answers;
  for (auto part : split(value)) {
    if (part != "yes" && part != "no") return wants("trust", "a comma list of yes and no", value);
    answers.push_back(part == "yes");
  }
  desktop.trustAnswers.insert(desktop.trustAnswers.end(), answers.begin(), answers.end());
  return "";
}

std::optional<sim::Creation> creationKind(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, sim::Creation>, 6> kKinds{{
      {"source", sim::Creation::source},
      {"cursor", sim::Creation::cursor},
      {"mouse", sim::Creation::mouse},
      {"key-down", sim::Creation::keyDown},
      {"key-up", sim::Creation::keyUp},
      {"scroll", sim::Creation::scroll},
  }};
  for (const auto &[kindName, kind] : kKinds) {
    if (kindName == name) return kind;
  }
  return std::nullopt;
}

std::string addFailures(sim::SimDesktop &desktop, std::string_view value) {
  std::set<sim::Creation> kinds;
  for (auto part : split(value)) {
    auto kind = creationKind(part);
    if (!kind) {
      return "--fail does not know '" + std::string(part) +
             "' (source, cursor, mouse, key-down, key-up, scroll)";
    }
    kinds.insert(*kind);
  }
  desktop.failing.insert(kinds.begin(), kinds.end());
  return "";
}

std::string take(const cli::Option &option, std::string_view value, Settings &settings,
                 sim::SimDesktop &desktop) {
  std::string_view name = option.name;
  if (name == "display") return addDisplay(settings, value);
  if (name == "no-displays") {
    settings.noDisplays = true;
  } else if (name == "cursor") {
    auto n = parseNumbers(value, 2);
    if (!n) return wants("cursor", "X,Y (2 comma-separated numbers)", value);
    desktop.cursor = CGPoint{(*n)[0], (*n)[1]};
  } else if (name == "trust") {
    return addTrust(desktop, value);
  } else if (name == "physical-flags") {
    auto mask = parseMask(value);
    if (!mask) return wants("physical-flags", "a decimal or 0x hex mask", value);
    desktop.physicalFlags = *mask;
  } else if (name == "fail") {
    return addFailures(desktop, value);
  } else if (name == "trace") {
    if (value.empty()) return wants("trace", "a path, or - for standard error", value);
    settings.tracePath = std::string(value);
  } else if (name == "log") {
    channel::logging = true;
  }
  return "";
}

// The rectangle the displays span must have finite edges too, or "rm" would take it
// for no display at all.
bool unionIsFinite(const std::vector<CGRect> &displays) {
  CGRect bounds = CGRectNull;
  for (const CGRect &display : displays) bounds = CGRectUnion(bounds, display);
  return std::isfinite(bounds.size.width) && std::isfinite(bounds.size.height);
}

// The trace's stream; a trace at a terminal is dimmed (or marked, under NO_COLOR), so
// that it stands apart from the replies.
std::string openTrace(const std::optional<std::string> &path, sim::SimDesktop &desktop) {
  if (!path || *path == "none") return "";
  if (*path == "-" || *path == "/dev/stderr") {
    desktop.trace = stderr;  // not reopened: that would truncate a file behind it
  } else {
    desktop.trace = std::fopen(path->c_str(), "w");
    if (desktop.trace == nullptr) {
      return "cannot write the trace to '" + *path + "': " + std::strerror(errno);
    }
  }
  if (isatty(fileno(desktop.trace)) == 1) {
    const char *noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && *noColor != '\0') {
      desktop.traceBefore = "trace ";
    } else {
      desktop.traceBefore = "\x1b[2m";
      desktop.traceAfter = "\x1b[0m";
    }
  }
  return "";
}

void configure(int argc, char **argv, sim::SimDesktop &desktop) {
  Settings settings;
  desktop.trustAnswers.clear();
  cli::readOrExit(argc, argv, kSim, [&](const cli::Option &option, std::string_view value) {
    return take(option, value, settings, desktop);
  });
  auto refuse = [](const std::string &reason) { cli::exitRefused(kSim, reason); };
  if (settings.noDisplays && !settings.displays.empty()) {
    refuse("--no-displays and --display exclude each other");
  }
  if (!unionIsFinite(settings.displays)) {
    refuse("the displays together span more than a double can hold");
  }
  if (desktop.trustAnswers.empty()) desktop.trustAnswers = {true};
  if (settings.noDisplays) desktop.displays.clear();
  if (!settings.displays.empty()) desktop.displays = settings.displays;
  std::string refusal = openTrace(settings.tracePath, desktop);
  if (!refusal.empty()) refuse(refusal);
  channel::logProgram = kSim.name;
}

}  // namespace

int main(int argc, char **argv) {
  // Before the trace is opened, which would otherwise take a closed standard number.
  channel::prepareProcess();
  sim::SimDesktop &desktop = sim::desktop();
  platform::installDesktop(&desktop);
  desktop.keepLog = false;  // the trace is the record; memory stays bounded
  configure(argc, argv, desktop);
  channel::startUp();
  channel::InputEnd end = channel::serve(STDIN_FILENO);
  channel::releaseAtEnd();
  desktop.finish();
  return channel::endAs(end);
}
