// inputsynth.exe ended by the console's Ctrl+C event while long text is being typed:
// the text stops at its next piece instead of running through every line read.
#include <signal.h>

#include <string>
#include <vector>

#include "windows/wine/fixture.h"

namespace {

size_t charsSeen(const std::vector<std::string> &seen) {
  size_t count = 0;
  for (const std::string &line : seen) count += line.rfind("char ", 0) == 0;
  return count;
}

// The characters alone: through the hooks as well, the text would crawl.
class WineStop : public WineTest {
 protected:
  WineStop() { observerArguments_ = {"chars"}; }
};

}  // namespace

TEST_F(WineStop, ACtrlCEventStopsLongTextAndReleasesWhatIsHeld) {
  auto inputsynth = startInputsynth();
  send(*inputsynth, {R"({"t":"kd","k":56})"});
  EXPECT_EQ(held(), "held 160");
  const size_t lines = 20, perLine = 2000;
  std::string work;
  for (size_t i = 0; i < lines; ++i) {
    work += "{\"t\":\"txt\",\"s\":\"" + std::string(perLine, 'x') + "\"}\n";
  }
  inputsynth->write(work);
  // Well into the text.
  size_t before = charsSeen(watch([&] { return charsSeen(seen_) >= 100; }));
  EXPECT_GE(before, 100u) << "the text never got under way";
  // Wine delivers SIGINT to a Windows program as the console's Ctrl+C event.
  inputsynth->signal(SIGINT);
  testproc::Outcome outcome = inputsynth->finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0xC000013A & 0xff) << "STATUS_CONTROL_C_EXIT, as Windows reports it";
  EXPECT_EQ(held(), "held");
  // What was under way in the system's queue, and the piece being typed, but not the
  // 20 lines read with the event. (Before, thousands more came.)
  size_t after = charsSeen(seen_) - before;
  EXPECT_LT(after, perLine) << "the text ran on after the event";
}
