// The desktop of a process before one is installed: events are made and dropped, the
// cursor cannot be read, and the desktop is empty and untrusted.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"
#include "platform/quartz/owned.h"
#include "platform/quartz/quartz.h"
#include "platform/sim/sim_desktop.h"

namespace {

using platform::OwnedEvent;

class NullDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated desktop is set up to answer otherwise in every respect, so that a
    // question that reached it would show.
    sim::SimDesktop &sim = sim::desktop();
    sim.reset();
    sim.physicalFlags = kCGEventFlagMaskShift;
    sim.cursor = CGPoint{300, 200};
    sim.clock = 5.0;
    platform::installDesktop(nullptr);
    liveBefore_ = platform::liveEvents();
  }

  void TearDown() override {
    EXPECT_EQ(platform::liveEvents(), liveBefore_) << "an event was not released";
    sim::desktop().reset();
    platform::installDesktop(&sim::desktop());
  }

 private:
  long liveBefore_ = 0;
};

TEST_F(NullDesktopTest, CreatesEveryEventButTheCursorReadAndPostsNowhere) {
  CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(OwnedEvent(CGEventCreate(source)), nullptr) << "the cursor cannot be read";

  OwnedEvent mouse(
      CGEventCreateMouseEvent(source, kCGEventLeftMouseDown, CGPoint{10, 20}, kCGMouseButtonLeft));
  OwnedEvent keyDown(CGEventCreateKeyboardEvent(source, 0, true));
  OwnedEvent keyUp(CGEventCreateKeyboardEvent(source, 0, false));
  OwnedEvent scroll(CGEventCreateScrollWheelEvent2(source, kCGScrollEventUnitPixel, 1, 3, 0, 0));
  for (CGEventRef event : {mouse.get(), keyDown.get(), keyUp.get(), scroll.get()}) {
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(CGEventGetFlags(event), 0U) << "no modifier is held on no desktop";
    CGEventPost(kCGHIDEventTap, event);
  }
  EXPECT_TRUE(sim::desktop().log.empty());
  EXPECT_EQ(sim::desktop().cursor.x, 300) << "the simulated cursor did not follow";
  CFRelease(source);
}

TEST_F(NullDesktopTest, HasNoDisplaysIsUntrustedAndKeepsTheSystemClock) {
  CGDirectDisplayID ids[4] = {};
  uint32_t count = 99;
  EXPECT_EQ(CGGetActiveDisplayList(4, ids, &count), kCGErrorSuccess);
  EXPECT_EQ(count, 0U);

  EXPECT_EQ(AXIsProcessTrusted(), 0);
  const void *keys[] = {kAXTrustedCheckOptionPrompt};
  const void *values[] = {kCFBooleanTrue};
  CFDictionaryRef prompt = CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(AXIsProcessTrustedWithOptions(prompt), 0);
  CFRelease(prompt);
  EXPECT_EQ(sim::desktop().checksMade, 0U);

  auto since = std::chrono::system_clock::now().time_since_epoch();
  double now = std::chrono::duration<double>(since).count();
  EXPECT_LT(std::abs(platform::wallClock() - now), 1.0);
}

}  // namespace
