// The second start-up reference: a C++ program that loads the libraries the product
// loads (simdjson, and through it the C++ library), writes one line and exits.
#include <simdjson.h>

#include <cstdio>

int main() {
  // A reference into simdjson, so that the linker keeps the library.
  const char *message = simdjson::error_message(simdjson::SUCCESS);
  std::puts(message != nullptr ? R"({"t":"ready","accessibility":true})" : "");
  return 0;
}
