// A test whose private server (Xvfb, sway, mutter, Wine's desktop) cannot start
// skips, saying why, where a developer runs it; under `make test`, which sets
// INPUTSYNTH_SERVERS_REQUIRED=1, it fails: a suite that could test nothing must not
// pass. Usage, as GTEST_SKIP():
//   if (!server.running()) SKIP_WITHOUT_SERVER() << server.failure();
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testproc {

inline bool serversRequired() {
  const char *required = std::getenv("INPUTSYNTH_SERVERS_REQUIRED");
  return required != nullptr && std::string_view(required) == "1";
}

}  // namespace testproc

#define SKIP_WITHOUT_SERVER()                                                             \
  return GTEST_MESSAGE_AT_(                                                               \
      __FILE__, __LINE__,                                                                 \
      ::testproc::serversRequired() ? "make test needs this test's server, which cannot " \
                                      "start here"                                        \
                                    : "Skipped",                                          \
      ::testproc::serversRequired() ? ::testing::TestPartResult::kFatalFailure            \
                                    : ::testing::TestPartResult::kSkip)
