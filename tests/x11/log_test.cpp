// What inputsynth --log says about the X11 desktop itself: why "accessibility" is
// false, the keys of a Mac keyboard that an X display lacks, and requests that the
// server refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../process/missing_server.h"
#include "../process/process.h"
#include "../process/replies.h"
#include "observer.h"
#include "xvfb.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// inputsynth --log on these lines, on the X display named by `display` (none: unset).
testproc::Outcome logged(const char *display, const std::string &lines) {
  unsetenv("WAYLAND_DISPLAY");  // inputsynth would try a Wayland session first
  if (display == nullptr) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", display, 1);
  }
  return testproc::run({INPUTSYNTH_PATH, "--log"}, lines);
}

// What a run that was killed leaves on the root window for the next to give back: an
// entry of the record of lent keycodes (owner window, keycode, count, keysyms), here
// of an owner that is gone and of a keycode that the server does not have.
bool leaveBrokenLentRecord(const std::string &name) {
  Display *display = XOpenDisplay(name.c_str());
  if (display == nullptr) return false;
  Window root = DefaultRootWindow(display);
  Window owner = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, owner);
  constexpr long kBelowEveryKeycode = 2;
  std::vector<long> record{static_cast<long>(owner), kBelowEveryKeycode, 1, 'a'};
  XChangeProperty(display, root, XInternAtom(display, "_INPUTSYNTH_LENT_KEYCODES", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(record.data()),
                  static_cast<int>(record.size()));
  XCloseDisplay(display);
  return true;
}

}  // namespace

TEST(X11Log, SaysWhyAccessibilityIsFalse) {
  struct Case {
    const char *display;
    const char *said;
  };
  // ":65534.7": a display number no server here takes, on a screen none has.
  for (const Case &c : {Case{nullptr, "inputsynth: start-up: no X display, DISPLAY is not set"},
                        Case{"", "inputsynth: start-up: no X display, DISPLAY is not set"},
                        Case{":65534.7",
                             "inputsynth: start-up: X display ':65534.7' cannot be "
                             "opened: events go nowhere"}}) {
    testproc::Outcome outcome = logged(c.display, "{\"t\":\"chk\"}\n");
    EXPECT_EQ(outcome.out, testproc::kReadyUntrusted + "\n" + testproc::kUntrusted + "\n");
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')).find(c.said), 0u)
        << (c.display ? c.display : "(unset)") << ": " << outcome.err;
    EXPECT_TRUE(outcome.exited && outcome.status == 0);
  }
}

TEST(X11Log, NamesTheKeysTheDisplayLacks) {
  xtest::Xvfb server(640, 480);
  if (!server.running()) SKIP_WITHOUT_SERVER() << server.failure();
  // Fn (63) and the ISO section key (10) have no key on a PC keyboard; A (0) has.
  testproc::Outcome outcome = logged(server.display().c_str(),
                                     "{\"t\":\"kd\",\"k\":63}\n{\"t\":\"ku\",\"k\":63}\n"
                                     "{\"t\":\"kd\",\"k\":10}\n{\"t\":\"ku\",\"k\":10}\n"
                                     "{\"t\":\"kd\",\"k\":0}\n{\"t\":\"ku\",\"k\":0}\n");
  EXPECT_EQ(outcome.err,
            "inputsynth: line 1: \"kd\": key code 63 has no key on this desktop: nothing posted\n"
            "inputsynth: line 2: \"ku\": key code 63 has no key on this desktop: nothing posted\n"
            "inputsynth: line 3: \"kd\": key code 10 has no key on this desktop: nothing posted\n"
            "inputsynth: line 4: \"ku\": key code 10 has no key on this desktop: nothing posted\n");
  EXPECT_EQ(outcome.out, testproc::kReady + "\n");
}

// The owner's window is gone: asking for it is refused, which is the answer and says
// nothing. Giving back its keycode is refused too, and named; inputsynth serves on, and
// says nothing at all without --log.
TEST(X11Log, NamesARefusedRequestAndServesOn) {
  xtest::Xvfb server(640, 480);
  if (!server.running()) SKIP_WITHOUT_SERVER() << server.failure();
  xtest::Observer observer(server.display());
  ASSERT_TRUE(observer.connected());
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  struct Case {
    std::vector<std::string> argv;
    int x;  // where the move after the refusal takes the pointer
    const char *said;
  };
  for (const Case &c : {Case{{INPUTSYNTH_PATH, "--log"},
                             10,
                             "inputsynth: start-up: X_GetKeyboardMapping refused by the X server: "
                             "BadValue (integer parameter out of range for operation)\n"},
                        Case{{INPUTSYNTH_PATH}, 30, ""}}) {
    ASSERT_TRUE(leaveBrokenLentRecord(server.display()));
    testproc::Outcome outcome = testproc::run(
        c.argv, "{\"t\":\"mv\",\"x\":" + std::to_string(c.x) + ",\"y\":20}\n{\"t\":\"chk\"}\n");
    EXPECT_EQ(outcome.err, c.said);
    EXPECT_EQ(outcome.out, testproc::kReady + "\n" + testproc::kTrusted + "\n");
    EXPECT_TRUE(outcome.exited && outcome.status == 0);
    xtest::PointerState pointer = observer.pointer();
    EXPECT_EQ(pointer.x, c.x);
    EXPECT_EQ(pointer.y, 20);
  }
}
