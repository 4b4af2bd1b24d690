// inputsynth-bench: runs the whole-process measurements (throughput, start-up, the
// X11 row), reads the per-command figures of command_bench, and prints one table.
#include <simdjson.h>
#include <unistd.h>

#ifdef __APPLE__
#include <sys/sysctl.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lines.h"
#include "bench/timing.h"
#include "bench/x11_row.h"
#include "bench/x11_text_rows.h"
#include "channel/dispatch.h"

namespace {

struct Options {
  std::string sim, parseOnly, trivial, trivialCxx, inputsynth, commandsJson, work = ".";
  uint64_t lines = 1000000;
  int rounds = 5;
  int startupRuns = 1000;
  uint64_t x11Actions = 20000;
  int x11Rounds = 3;
  bool x11TextOnly = false;  // --only x11-text: the X11 text rows alone
};

[[noreturn]] void usage(const std::string &problem) {
  std::fprintf(stderr,
               "inputsynth-bench: %s\n"
               "usage: inputsynth-bench --sim PATH --parse-only PATH --trivial PATH\n"
               "         [--trivial-cxx PATH] [--inputsynth PATH] [--commands-json PATH]\n"
               "         [--work DIR]\n"
               "         [--lines N] [--rounds N] [--startup-runs N]\n"
               "         [--x11-actions N] [--x11-rounds N] [--only x11-text]\n",
               problem.c_str());
  std::exit(2);
}

Options parse(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) usage(name + " wants a value");
    std::string value = argv[++i];
    auto number = [&] {
      char *end = nullptr;
      unsigned long long n = std::strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n == 0) usage(name + " wants a positive number");
      return n;
    };
    if (name == "--sim") {
      options.sim = value;
    } else if (name == "--parse-only") {
      options.parseOnly = value;
    } else if (name == "--trivial") {
      options.trivial = value;
    } else if (name == "--trivial-cxx") {
      options.trivialCxx = value;
    } else if (name == "--inputsynth") {
      options.inputsynth = value;
    } else if (name == "--commands-json") {
      options.commandsJson = value;
    } else if (name == "--work") {
      options.work = value;
    } else if (name == "--lines") {
      options.lines = number();
    } else if (name == "--rounds") {
      options.rounds = static_cast<int>(number());
    } else if (name == "--startup-runs") {
      options.startupRuns = static_cast<int>(number());
    } else if (name == "--x11-actions") {
      options.x11Actions = number();
    } else if (name == "--x11-rounds") {
      options.x11Rounds = static_cast<int>(number());
    } else if (name == "--only" && value == "x11-text") {
      options.x11TextOnly = true;
    } else {
      usage("unknown option " + name);
    }
  }
  if (options.sim.empty() || options.parseOnly.empty() || options.trivial.empty()) {
    usage("--sim, --parse-only and --trivial are needed");
  }
  return options;
}

struct Row {
  std::string figure, ours, reference, ratio;
};

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

[[noreturn]] void die(const std::string &message) {
  std::fprintf(stderr, "inputsynth-bench: %s\n", message.c_str());
  std::exit(1);
}

void throughput(const Options &options, std::vector<Row> &rows, std::vector<std::string> &notes) {
  std::string file = options.work + "/commands.jsonl";
  bench::StreamMix mix;
  {
    std::string stream = bench::mixedStream(options.lines, 1, &mix);
    std::ofstream out(file, std::ios::binary);
    out << stream;
    if (!out) die("cannot write " + file);
  }
  // The reference must see the lines the product sees.
  std::string counted = options.work + "/parse-only.txt";
  if (!bench::timeRun({options.parseOnly}, file, counted).ok) die("parse-only failed");
  std::ifstream in(counted);
  unsigned long lines = 0;
  in >> lines;
  if (lines != options.lines) die("parse-only framed a different number of lines");

  std::vector<double> sim, simCpu, parseOnly, cat;
  for (int round = 0; round < options.rounds; ++round) {
    bench::Run a = bench::timeRun({options.sim, "--trace", "none"}, file, "/dev/null");
    bench::Run b = bench::timeRun({options.parseOnly}, file, "/dev/null");
    bench::Run c = bench::timeRun({"cat"}, file, "/dev/null");
    if (!a.ok || !b.ok || !c.ok) die("a throughput run failed");
    sim.push_back(a.seconds);
    simCpu.push_back(a.cpuSeconds);
    parseOnly.push_back(b.seconds);
    cat.push_back(c.seconds);
  }
  double n = static_cast<double>(options.lines);
  double ours = n / bench::median(sim);
  double parsed = n / bench::median(parseOnly);
  double copied = n / bench::median(cat);
  std::string label = bench::grouped(n) + " mixed lines";
  rows.push_back({"commands/s, " + label + ", `inputsynth-sim --trace none` vs parse-only",
                  bench::grouped(ours), bench::grouped(parsed), fixed(ours / parsed, 2)});
  rows.push_back({"commands/s, the same, vs `cat file > /dev/null` (lines/s)", bench::grouped(ours),
                  bench::grouped(copied), fixed(ours / copied, 3)});
  notes.push_back("Throughput target: at least 1,000,000 commands/s on one core; " +
                  std::string(ours >= 1e6 ? "met" : "missed") + " (one thread; " +
                  fixed(bench::median(simCpu) / bench::median(sim), 2) +
                  " CPU-seconds per second of the run). The file (" + bench::grouped(n) +
                  " lines) holds " + bench::grouped(static_cast<double>(mix.moves)) + " moves, " +
                  bench::grouped(static_cast<double>(mix.relativeMoves)) + " relative moves, " +
                  bench::grouped(static_cast<double>(mix.clicks)) + " press/release lines, " +
                  bench::grouped(static_cast<double>(mix.keys)) + " key lines, " +
                  bench::grouped(static_cast<double>(mix.texts)) + " texts, " +
                  bench::grouped(static_cast<double>(mix.scrolls)) + " scrolls and " +
                  bench::grouped(static_cast<double>(mix.dropped)) + " bad lines; medians of " +
                  std::to_string(options.rounds) + " alternating rounds.");
}

void startUp(const Options &options, std::vector<Row> &rows, std::vector<std::string> &notes) {
  std::vector<double> ours, trivial, trivialCxx;
  for (int run = 0; run < options.startupRuns; ++run) {
    bench::Run a = bench::timeRun({options.sim, "--trace", "none"}, "/dev/null", "/dev/null");
    bench::Run b = bench::timeRun({options.trivial}, "/dev/null", "/dev/null");
    if (!a.ok || !b.ok) die("a start-up run failed");
    ours.push_back(a.seconds);
    trivial.push_back(b.seconds);
    if (options.trivialCxx.empty()) continue;
    bench::Run c = bench::timeRun({options.trivialCxx}, "/dev/null", "/dev/null");
    if (!c.ok) die("a start-up run failed");
    trivialCxx.push_back(c.seconds);
  }
  double a = bench::median(ours) * 1e3, b = bench::median(trivial) * 1e3;
  rows.push_back(
      {"start-up to exit, ms, `inputsynth-sim --trace none < /dev/null` vs a C program "
       "that writes one line (target ≤ 1.3)",
       fixed(a, 3), fixed(b, 3), fixed(a / b, 2)});
  if (!trivialCxx.empty()) {
    double c = bench::median(trivialCxx) * 1e3;
    rows.push_back(
        {"start-up to exit, ms, the same vs a C++ program linked as ours is "
         "(simdjson and the C++ runtime), which writes one line",
         fixed(a, 3), fixed(c, 3), fixed(a / c, 2)});
  }
  notes.push_back("Start-up: medians of " + std::to_string(options.startupRuns) +
                  " alternating runs of each, spawn to reaped exit.");
}

// Google Benchmark's JSON: the median of each benchmark, or its single run.
struct Figure {
  double nanoseconds = 0;
  std::string error;
};

std::map<std::string, Figure> readCommandFigures(const std::string &path) {
  std::map<std::string, Figure> figures;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.load(path).get(root) != simdjson::SUCCESS) die("cannot read " + path);
  simdjson::dom::array list;
  if (root["benchmarks"].get_array().get(list) != simdjson::SUCCESS) die(path + ": no benchmarks");
  for (simdjson::dom::element entry : list) {
    std::string_view name, aggregate, unit = "ns";
    if (entry["run_name"].get_string().get(name) != simdjson::SUCCESS) continue;
    if (entry["aggregate_name"].get_string().get(aggregate) == simdjson::SUCCESS &&
        aggregate != "median") {
      continue;
    }
    Figure figure;
    bool failed = false;
    if (entry["error_occurred"].get_bool().get(failed) == simdjson::SUCCESS && failed) {
      std::string_view message = "failed";
      if (entry["error_message"].get_string().get(message) != simdjson::SUCCESS) message = "failed";
      figure.error = std::string(message);
    }
    double time = 0;
    // CPU time: a busy machine preempts the benchmark, and that is no cost of ours.
    if (entry["cpu_time"].get_double().get(time) != simdjson::SUCCESS) time = 0;
    if (entry["time_unit"].get_string().get(unit) != simdjson::SUCCESS) unit = "ns";
    double scale = unit == "ns" ? 1 : unit == "us" ? 1e3 : unit == "ms" ? 1e6 : 1e9;
    figure.nanoseconds = time * scale;
    figures[std::string(name)] = figure;
  }
  return figures;
}

void perCommand(const Options &options, std::vector<Row> &rows, std::vector<std::string> &notes) {
  if (options.commandsJson.empty()) {
    notes.push_back("Per-command figures: not measured (no --commands-json).");
    return;
  }
  auto figures = readCommandFigures(options.commandsJson);
  std::vector<std::string> names;
  for (const auto &handler : channel::handlers()) names.emplace_back(handler.code);
  names.emplace_back("dropped");
  names.emplace_back("mixed");
  int missed = 0;
  for (const auto &name : names) {
    const Figure &ours = figures["EndToEnd/" + name];
    const Figure &decoder = figures["Decoder/" + name];
    const Figure &framing = figures["Framing/" + name];
    std::string what = name == "dropped" ? "a dropped line (7 kinds)"
                       : name == "mixed" ? "a line of the throughput mix"
                                         : "a `" + name + "` line";
    std::string figure = what + ", ns: end to end vs simdjson parse (framing alone " +
                         fixed(framing.nanoseconds, 1) + ")";
    if (!ours.error.empty() || ours.nanoseconds == 0 || decoder.nanoseconds == 0) {
      rows.push_back(
          {figure, ours.error.empty() ? "not measured" : "error: " + ours.error, "", ""});
      ++missed;
      continue;
    }
    double ratio = ours.nanoseconds / decoder.nanoseconds;
    if (ratio > 2) ++missed;
    rows.push_back(
        {figure, fixed(ours.nanoseconds, 1), fixed(decoder.nanoseconds, 1), fixed(ratio, 2)});
  }
  std::string sample = bench::sampleFor("mv").empty() ? "" : std::string(bench::sampleFor("mv"));
  notes.push_back(
      "Per-command target: end to end within 2x the parse alone (at least half the "
      "decoder's rate); " +
      (missed == 0 ? std::string("met by every line")
                   : std::to_string(missed) + " line(s) miss it") +
      ". Medians of Google Benchmark repetitions; the lines are in bench/lines.cpp, "
      "e.g. " +
      sample + ".");
}

void x11Row(const Options &options, std::vector<Row> &rows, std::vector<std::string> &notes) {
  std::string program = options.inputsynth.empty() ? "inputsynth" : options.inputsynth;
  bench::X11Figures x11 =
      bench::measureX11(program, options.work, options.x11Actions, options.x11Rounds);
  std::string figure = "actions/s into Xvfb, `inputsynth` vs `xdotool -` (target ≥ 20)";
  if (!x11.measured) {
    rows.push_back({figure, "not measured", "", ""});
    notes.push_back("X11 row: " + x11.note + ".");
    return;
  }
  rows.push_back({figure, bench::grouped(x11.oursPerSecond), bench::grouped(x11.xdotoolPerSecond),
                  fixed(x11.oursPerSecond / x11.xdotoolPerSecond, 1)});
  notes.push_back("X11 row: " + bench::grouped(static_cast<double>(x11.actions)) +
                  " actions (70% moves, 15% clicks, 15% key strokes; xdotool with `--delay 0`), "
                  "timed until the last move reached the server; medians of " +
                  std::to_string(options.x11Rounds) + " alternating rounds.");
}

// A text's rate into the client, or why it does not count: text that arrived wrong;
// and the keymap changes it took.
std::string textCell(const bench::TextRun &run, size_t bytes) {
  if (!run.measured) return "not measured";
  std::string changes =
      " (" + bench::grouped(static_cast<double>(run.keymapChanges)) + " keymap changes)";
  if (!run.exact) {
    return bench::grouped(run.charsPerSecond) + ", wrong (" +
           bench::grouped(static_cast<double>(run.inPlace)) + " of " +
           bench::grouped(static_cast<double>(bytes)) + " bytes in place)" + changes;
  }
  return bench::grouped(run.charsPerSecond) + ", exact" + changes;
}

void x11TextRows(const Options &options, std::vector<Row> &rows, std::vector<std::string> &notes) {
  std::string program = options.inputsynth.empty() ? "inputsynth" : options.inputsynth;
  bench::X11TextFigures x11 = bench::measureX11Text(program, options.work, 3000, 1500);
  if (!x11.measured) {
    rows.push_back({"chars/s of exact text into xterm", "not measured", "", ""});
    notes.push_back("X11 text rows: " + x11.note + ".");
    return;
  }
  for (const bench::TextFigures &text : x11.texts) {
    bool ascii = text.text == "ASCII prose";
    bool distinct = text.text.rfind("distinct", 0) == 0;
    std::string what = "chars/s of " + text.text + " (" +
                       bench::grouped(static_cast<double>(text.characters)) + " chars) into " +
                       text.client;
    struct Against {
      const bench::TextRun &run;
      std::string name;
      std::string target;
    } against[] = {
        {text.xdotoolNoDelay, "`xdotool type --delay 0`", ascii ? " (target ≥ 1)" : ""},
        {text.xdotoolDefault, "`xdotool type` (default delay)",
         distinct ? " (target ≥ 3, exact)"
         : ascii  ? ""
                  : " (target ≥ 5)"},
    };
    for (const Against &other : against) {
      bool both = text.ours.measured && other.run.measured && other.run.charsPerSecond > 0;
      rows.push_back({what + ", `inputsynth` vs " + other.name + other.target,
                      textCell(text.ours, text.bytes), textCell(other.run, text.bytes),
                      both ? fixed(text.ours.charsPerSecond / other.run.charsPerSecond, 1) : ""});
    }
  }
  for (const bench::EndFigures &end : x11.ends) {
    rows.push_back({"seconds from the end of input to exit, after " + end.text +
                        " into xterm (target ≤ 1 when no lent key was pressed in the last second)",
                    end.measured ? fixed(end.seconds, 2) : "not measured", "", ""});
  }
  notes.push_back(
      "X11 text rows: each program types the text into a fresh client on a private Xvfb "
      "without a window manager, xterm running `cat > file` or a GTK3 text view "
      "(tests/clients/text_window.py) (inputsynth one `txt` command a line), timed from its "
      "start until the file holds the whole text (or it stopped growing); a text that arrived "
      "otherwise than sent is marked wrong, with the rate at which it arrived; keymap changes "
      "are the MappingNotify events the server sent meanwhile. One run each. The end rows: "
      "all commands carried out (a `chk` answered), then standard input closed.");
}

std::string cpuModel() {
#ifdef __APPLE__
  // macOS has no /proc: the kernel names the processor.
  char name[256] = {};
  size_t size = sizeof name - 1;
  if (sysctlbyname("machdep.cpu.brand_string", name, &size, nullptr, 0) == 0) return name;
#endif
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "unknown CPU";
}

}  // namespace

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  std::vector<Row> rows;
  std::vector<std::string> notes;
  if (!options.x11TextOnly) {
    perCommand(options, rows, notes);
    throughput(options, rows, notes);
    startUp(options, rows, notes);
    x11Row(options, rows, notes);
  }
  x11TextRows(options, rows, notes);

  std::printf("Machine: %ld cores (nproc), %s; %s %s, %s build.\n\n", sysconf(_SC_NPROCESSORS_ONLN),
              cpuModel().c_str(), INPUTSYNTH_BENCH_COMPILER, INPUTSYNTH_BENCH_COMPILER_VERSION,
              INPUTSYNTH_BENCH_BUILD_TYPE);
  std::printf("| figure | ours | reference | ratio |\n|---|---:|---:|---:|\n");
  for (const auto &row : rows) {
    std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(), row.ours.c_str(),
                row.reference.c_str(), row.ratio.c_str());
  }
  std::printf("\n");
  for (const auto &note : notes) std::printf("- %s\n", note.c_str());
  return 0;
}
