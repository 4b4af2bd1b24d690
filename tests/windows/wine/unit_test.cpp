// The unit tests built with mingw-w64 and run under Wine: the synthesis code on a
// second compiler and C library.
#include <gtest/gtest.h>

#include "../../process/missing_server.h"
#include "process/process.h"
#include "windows/wine/wine.h"

TEST(WineUnitTests, PassUnderWine) {
  wine::Desktop &desktop = wine::desktop();
  if (!desktop.ready()) SKIP_WITHOUT_SERVER() << "Windows tests skipped: " << desktop.failure();
  testproc::Outcome outcome = testproc::run(desktop.command("unit_tests.exe"), "");
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_NE(outcome.out.find("[  PASSED  ]"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("[  FAILED  ]"), std::string::npos) << outcome.out;
}
