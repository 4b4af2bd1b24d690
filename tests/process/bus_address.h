// The D-Bus address of a socket at a path: every character but a few is escaped as
// %XX, so that a path with a blank, a quote or `$` (make test's copy of the clone) is
// read whole by the bus and its clients, and holds nothing XML would read otherwise.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

namespace testproc {

inline std::string busAddress(const std::string &socketPath) {
  std::string address = "unix:path=";
  for (unsigned char c : socketPath) {
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.') {
      address += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      address += hex;
    }
  }
  return address;
}

}  // namespace testproc
