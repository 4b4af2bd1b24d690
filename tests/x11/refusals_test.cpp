// Refused requests as the code that sent them sees them: on the connection that sent
// them, from the request that was refused on.
#include "platform/x11/refusals.h"

#include <gtest/gtest.h>

#include "../process/missing_server.h"
#include "xvfb.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/Xlib.h>

namespace {

using platform::x11::refusedSince;

TEST(X11Refusals, AreRecordedForTheRequestAndTheConnection) {
  xtest::Xvfb server(64, 64);
  if (!server.running()) SKIP_WITHOUT_SERVER() << server.failure();
  Display *display = XOpenDisplay(server.display().c_str());
  Display *other = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  ASSERT_NE(other, nullptr);
  platform::x11::handleErrorsQuietly();
  platform::x11::watchRefusals(display, nullptr);
  Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XSync(display, False);
  unsigned long first = NextRequest(display);
  EXPECT_FALSE(refusedSince(display, first));

  XMapWindow(display, gone);
  unsigned long afterRefused = NextRequest(display);
  XNoOp(display);
  XSync(display, False);
  EXPECT_TRUE(refusedSince(display, first));
  EXPECT_FALSE(refusedSince(display, afterRefused));

  // Refusals on a connection that is not watched pass unseen, and are not this one's.
  XMapWindow(other, gone);
  XSync(other, False);
  EXPECT_FALSE(refusedSince(other, 0));
  EXPECT_FALSE(refusedSince(display, afterRefused));

  // A refusal that is the answer is recorded all the same.
  {
    platform::x11::RefusalExpected expected(display);
    XWindowAttributes attributes;
    EXPECT_EQ(XGetWindowAttributes(display, gone, &attributes), 0);
  }
  EXPECT_TRUE(refusedSince(display, afterRefused));

  platform::x11::unwatchRefusals(display);
  XCloseDisplay(other);
  XCloseDisplay(display);
}

}  // namespace
