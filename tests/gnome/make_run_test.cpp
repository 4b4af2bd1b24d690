// `make run` (scripts/run) in a GNOME session: the real program, on the compositor's
// remote-desktop session, and said so.
#include <gtest/gtest.h>

#include <string>

#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "mutter.h"

namespace {

TEST(GnomeMakeRun, StartsInputsynthOnTheSession) {
  gnometest::Mutter mutter({{1280, 800}});
  if (!mutter.running()) SKIP_WITHOUT_SERVER() << "GNOME tests skipped: " << mutter.failure();
  mutter.enterSession();
  testproc::Outcome outcome =
      testproc::run({INPUTSYNTH_RUN_SCRIPT, INPUTSYNTH_BUILD_DIR, "", ""}, "{\"t\":\"chk\"}\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, testproc::kReady + "\n" + testproc::kTrusted + "\n");
  EXPECT_NE(outcome.err.find(
                "make run: inputsynth, on GNOME's compositor, through its remote-desktop session"),
            std::string::npos)
      << outcome.err;
}

}  // namespace
