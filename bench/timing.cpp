// posix_spawn and a monotonic clock: the same cost of starting for every program
// measured, so only the programs themselves differ.
#include "bench/timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char **environ;

namespace bench {

Run timeRun(const std::vector<std::string> &argv, const std::string &input,
            const std::string &output, const std::vector<std::string> &env) {
  std::vector<char *> args;
  for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char *> environment;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const auto &added : env) {
      size_t equals = added.find('=');
      if (std::strncmp(*entry, added.c_str(), equals + 1) == 0) replaced = true;
    }
    if (!replaced) environment.push_back(*entry);
  }
  for (const auto &added : env) environment.push_back(const_cast<char *>(added.c_str()));
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool onPath(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    std::string candidate = dirs.substr(at, colon - at) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    at = colon + 1;
  }
  return false;
}

std::string grouped(double value) {
  std::string digits = std::to_string(static_cast<unsigned long long>(value + 0.5));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void writeActions(const std::string &path, uint64_t actions, int width, int height) {
  std::ofstream json(path);
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (uint64_t i = 0; i < actions; ++i) {
    uint64_t pick = next() % 100;
    if (pick < 70) {
      json << R"({"t":"mv","x":)" << next() % static_cast<uint64_t>(width) << R"(,"y":)"
           << next() % static_cast<uint64_t>(height) << "}\n";
    } else if (pick < 85) {
      json << R"({"t":"md","b":0})" << '\n' << R"({"t":"mu","b":0})" << '\n';
    } else {
      json << R"({"t":"kd","k":0})" << '\n' << R"({"t":"ku","k":0})" << '\n';
    }
  }
}

}  // namespace bench
