// inputsynth-sim started on pipes, with a trace file per test.
#include "sim_run.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testproc {

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream stream(text);
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

std::string tracePath() {
  static int counter = 0;
  return std::string(INPUTSYNTH_TRACE_DIR) + "/inputsynth-trace-" + std::to_string(getpid()) + "-" +
         std::to_string(counter++) + ".jsonl";
}

std::string readFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

SimRun runSim(const std::vector<std::string> &options, const std::string &input) {
  std::string trace = tracePath();
  std::vector<std::string> argv{INPUTSYNTH_SIM_PATH, "--trace", trace};
  argv.insert(argv.end(), options.begin(), options.end());
  SimRun result;
  result.outcome = run(argv, input);
  result.replies = splitLines(result.outcome.out);
  result.trace = splitLines(readFile(trace));
  unlink(trace.c_str());
  return result;
}

}  // namespace testproc
