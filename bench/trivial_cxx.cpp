// The second start-up reference: a C++ program linked as the product is (simdjson,
// and the C++ runtime, built in where the build has simdjson's source), which
// writes one line and exits.
#include <simdjson.h>

#include <cstdio>

int main() {
  // A reference into simdjson, so that the linker keeps the library.
  const char *message = simdjson::error_message(simdjson::SUCCESS);
  std::puts(message != nullptr ? R"({"t":"ready","accessibility":true})" : "");
  return 0;
}
