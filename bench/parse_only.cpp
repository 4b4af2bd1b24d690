// The reference for the throughput run: standard input framed into lines as the
// product frames it, each line parsed by simdjson's DOM parser and nothing else.
#include <simdjson.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "channel/framing.h"

int main() {
  simdjson::dom::parser parser;
  std::vector<char> padded;
  unsigned long lines = 0, parsed = 0;
  auto onLine = [&](std::string_view line) {
    ++lines;
    if (padded.size() < line.size() + simdjson::SIMDJSON_PADDING) {
      padded.resize(line.size() + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(padded.data(), line.data(), line.size());
    simdjson::dom::element root;
    if (parser.parse(padded.data(), line.size(), false).get(root) == simdjson::SUCCESS) ++parsed;
  };
  channel::LineFramer framer;
  static std::array<char, 64 * 1024> buffer;
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    framer.feed(buffer.data(), static_cast<size_t>(got), onLine);
  }
  framer.finish(onLine);
  std::printf("%lu lines, %lu parsed\n", lines, parsed);
  return 0;
}
