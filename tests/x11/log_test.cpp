// What inputsynth --log says about the X11 desktop itself: why "accessibility" is
// false, and the keys of a Mac keyboard that an X display lacks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "../process/process.h"
#include "../process/replies.h"
#include "xvfb.h"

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
    EXPECT_EQ(outcome.out,
              testproc::kReadyUntrusted + "\n" + testproc::kUntrusted + "\n");
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')).find(c.said), 0u)
        << (c.display ? c.display : "(unset)") << ": " << outcome.err;
    EXPECT_TRUE(outcome.exited && outcome.status == 0);
  }
}

TEST(X11Log, NamesTheKeysTheDisplayLacks) {
  xtest::Xvfb server(640, 480);
  if (!server.running()) GTEST_SKIP() << server.failure();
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
