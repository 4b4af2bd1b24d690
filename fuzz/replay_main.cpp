// Runs the fuzz target once on each file named, or on each file of each directory
// named: the corpus and saved findings replay with any compiler, without libFuzzer.
// With --every-code, it also fails unless each code of the dispatch table appears
// in some input, so that a new command enters the seed corpus with its handler.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "channel/dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
  std::vector<std::filesystem::path> inputs;
  bool everyCode = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--every-code") {
      everyCode = true;
      continue;
    }
    std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto &entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: fuzz_replay FILE_OR_DIRECTORY...\n");
    return 2;
  }
  std::string everything;
  for (const auto &path : inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
      return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    everything += bytes;
  }
  for (const auto &handler : channel::handlers()) {
    std::string command = "\"t\":\"" + std::string(handler.code) + "\"";
    if (everyCode && everything.find(command) == std::string::npos) {
      std::fprintf(stderr, "fuzz_replay: no input holds %s\n", command.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
  return 0;
}
