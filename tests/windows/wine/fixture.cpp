// The Wine test fixture: one observer per test, so its log starts empty.
#include "windows/wine/fixture.h"

#include <algorithm>

#include "../../process/missing_server.h"
#include "process/replies.h"

void WineTest::SetUp() {
  wine::Desktop &desktop = wine::desktop();
  if (!desktop.ready()) SKIP_WITHOUT_SERVER() << "Windows tests skipped: " << desktop.failure();
  observer_ =
      std::make_unique<testproc::Process>(desktop.command("observer.exe", observerArguments_));
  bool ok = false;
  std::string line = observer_->readLine(30, ok);
  ASSERT_TRUE(ok) << "the observer did not start";
  ASSERT_EQ(line.rfind("ready", 0), 0u) << line;
  ASSERT_NE(line.find("focus 1"), std::string::npos) << "the observer has no focus: " << line;
}

void WineTest::TearDown() {
  if (observer_) observer_->finish();
}

std::unique_ptr<testproc::Process> WineTest::startInputsynth() {
  auto inputsynth = std::make_unique<testproc::Process>(wine::desktop().command("inputsynth.exe"));
  bool ok = false;
  ready_ = inputsynth->readLine(30, ok);
  EXPECT_TRUE(ok) << "no ready line";
  return inputsynth;
}

void WineTest::send(testproc::Process &inputsynth, const std::vector<std::string> &lines) {
  std::string input;
  for (const std::string &line : lines) input += line + "\n";
  inputsynth.write(input + "{\"t\":\"chk\"}\n");
  bool ok = false;
  std::string reply = inputsynth.readLine(30, ok);
  EXPECT_EQ(reply, testproc::kTrusted);
}

bool WineTest::drive(const std::vector<std::string> &lines) {
  auto inputsynth = startInputsynth();
  send(*inputsynth, lines);
  testproc::Outcome outcome = inputsynth->finish();
  return outcome.exited && outcome.status == 0;
}

const std::vector<std::string> &WineTest::watch(const std::function<bool()> &done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    bool ok = false;
    std::string line = observer_->readLine(left, ok);
    if (ok) seen_.push_back(line);
  }
  return seen_;
}

::testing::AssertionResult WineTest::sawInOrder(const std::vector<std::string> &expected,
                                                double seconds) {
  size_t matched = 0;
  size_t looked = 0;
  watch(
      [&] {
        for (; looked < seen_.size() && matched < expected.size(); ++looked) {
          if (seen_[looked] == expected[matched]) ++matched;
        }
        return matched == expected.size();
      },
      seconds);
  if (matched == expected.size()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure()
                 << "never saw \"" << expected[matched] << "\"; the observer logged:";
  for (const std::string &line : seen_) failure << "\n  " << line;
  return failure;
}

std::string WineTest::held() {
  size_t from = seen_.size();
  observer_->write("held\n");
  auto isHeld = [](const std::string &line) { return line.rfind("held", 0) == 0; };
  watch([&] { return std::any_of(seen_.begin() + static_cast<long>(from), seen_.end(), isHeld); });
  auto found = std::find_if(seen_.begin() + static_cast<long>(from), seen_.end(), isHeld);
  return found == seen_.end() ? "(no answer)" : *found;
}
