// Moves onto the other output of a real KWin through its edge barrier at its widest,
// as the Wayland observer sees them: KWin 6 holds the pointer at an output's edge
// until the push past it adds up to the barrier's width (2,000 at a corner).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "../wayland/observer.h"
#include "kwin.h"

namespace kdetest {
namespace {

struct Point {
  double x, y;
};

TEST(KdeBarrier, MovesReachEveryOutputThroughTheWidestBarrier) {
  KwinSetup setup;
  setup.edgeBarrier = 1000;
  Kwin kwin(setup);
  if (!kwin.running()) SKIP_WITHOUT_SERVER() << "KDE tests skipped: " << kwin.failure();
  kwin.enterSession();
  wltest::Observer observer(kwin.runtimeDir(), kwin.socket());
  ASSERT_TRUE(observer.ready());
  testproc::Process inputsynth({INPUTSYNTH_PATH});
  bool ok = false;
  ASSERT_EQ(inputsynth.readLine(10, ok), testproc::kReady);
  // Two outputs of 1280 x 800 side by side: just across their common edge, along it,
  // into the far corners and back, each from the other output.
  const Point points[] = {{100, 100}, {1280, 400}, {2559, 799}, {0, 799},  {1279, 0},
                          {1280, 0},  {1279, 799}, {2559, 0},   {640, 400}};
  double x = 0, y = 0;
  for (const Point &p : points) {
    inputsynth.write("{\"t\":\"mv\",\"x\":" + std::to_string(p.x) +
                     ",\"y\":" + std::to_string(p.y) + "}\n" + testproc::kCheck);
    ASSERT_EQ(inputsynth.readLine(10, ok), testproc::kTrusted);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      for (const wltest::Seen &s : observer.take()) {
        if (s.kind == wltest::Seen::motion || s.kind == wltest::Seen::enter) {
          x = s.x;
          y = s.y;
        }
      }
    } while ((x != p.x || y != p.y) && std::chrono::steady_clock::now() < limit);
    EXPECT_EQ(x, p.x) << "a move to " << p.x << "," << p.y;
    EXPECT_EQ(y, p.y) << "a move to " << p.x << "," << p.y;
  }
  EXPECT_TRUE(inputsynth.finish().exited);
}

}  // namespace
}  // namespace kdetest
