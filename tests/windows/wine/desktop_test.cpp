// inputsynth.exe on a Windows desktop (Wine), watched by low-level hooks and a focused
// window: what is Windows' own beyond the behaviour table (the pipes' line ends, scan
// codes, wheel units, the window's view of the buttons).
#include <algorithm>
#include <string>
#include <vector>

#include "process/replies.h"
#include "windows/wine/fixture.h"

namespace {

std::string mv(int x, int y) {
  return R"({"t":"mv","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}";
}

// What a Windows program receives when the key goes down and up: virtual key, scan
// code, extended flag.
std::vector<std::string> keyLines(int vk, int scan, int extended) {
  std::string rest =
      std::to_string(vk) + " " + std::to_string(scan) + " " + std::to_string(extended) + " 1";
  return {"key down " + rest, "key up " + rest};
}

}  // namespace

TEST_F(WineTest, ReadyAndStatusLinesOverAPipeWithCrLfAndALastLineWithoutLf) {
  auto inputsynth = startInputsynth();
  EXPECT_EQ(ready_, testproc::kReady);
  inputsynth->write("{\"t\":\"chk\"}\r\n" + mv(10, 20));
  bool ok = false;
  EXPECT_EQ(inputsynth->readLine(30, ok), testproc::kTrusted);
  testproc::Outcome outcome = inputsynth->finish();
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "") << "nothing after the status line";
  EXPECT_TRUE(sawInOrder({"move 10 20 1"}));
}

TEST_F(WineTest, RightAndMiddleClicksAndShiftOnAClick) {
  ASSERT_TRUE(drive({
      R"({"t":"md","b":1,"x":300,"y":300})",
      R"({"t":"mu","b":1,"x":300,"y":300})",
      R"({"t":"md","b":2,"x":320,"y":310})",
      R"({"t":"mu","b":2,"x":320,"y":310})",
      R"({"t":"kd","k":56})",
      R"({"t":"md","b":0,"x":400,"y":300})",
      R"({"t":"mu","b":0,"x":400,"y":300})",
      R"({"t":"ku","k":56})",
  }));
  EXPECT_TRUE(sawInOrder({"down right 300 300 1", "up right 300 300 1", "down middle 320 310 1",
                          "up middle 320 310 1", "key down 160 42 0 1", "down left 400 300 1",
                          "up left 400 300 1", "key up 160 42 0 1"}));
  // The window under the pointer: the buttons as it tells them apart, Shift with the last.
  EXPECT_TRUE(sawInOrder({"click right shift 0", "click middle shift 0", "click left shift 1"}));
}

TEST_F(WineTest, KeysArriveByPositionWithTheirScanCodesAndExtendedFlags) {
  struct Row {
    int macKey;
    int vk, scan, extended;
  };
  const std::vector<Row> rows = {
      {0, 0x41, 0x1e, 0},    // A
      {36, 0x0d, 0x1c, 0},   // Return
      {48, 0x09, 0x0f, 0},   // Tab
      {51, 0x08, 0x0e, 0},   // Delete: Backspace
      {53, 0x1b, 0x01, 0},   // Escape
      {117, 0x2e, 0x53, 1},  // Forward Delete: Delete
      {115, 0x24, 0x47, 1},  // Home
      {123, 0x25, 0x4b, 1},  // left arrow
      {126, 0x26, 0x48, 1},  // up arrow
      {122, 0x70, 0x3b, 0},  // F1
      {55, 0x5b, 0x5b, 1},   // Command: left Windows key
      {54, 0x5c, 0x5c, 1},   // right Command: right Windows key
      {56, 0xa0, 0x2a, 0},   // Shift
      {60, 0xa1, 0x36, 0},   // right Shift
      {58, 0xa4, 0x38, 0},   // Option: Alt
      {61, 0xa5, 0x38, 1},   // right Option: right Alt
      {59, 0xa2, 0x1d, 0},   // Control
      {62, 0xa3, 0x1d, 1},   // right Control
      {76, 0x0d, 0x1c, 1},   // keypad Enter
      {75, 0x6f, 0x35, 1},   // keypad /
      {67, 0x6a, 0x37, 0},   // keypad *
  };
  std::vector<std::string> lines, expected;
  for (const Row &row : rows) {
    lines.push_back(R"({"t":"kd","k":)" + std::to_string(row.macKey) + "}");
    lines.push_back(R"({"t":"ku","k":)" + std::to_string(row.macKey) + "}");
    for (const std::string &line : keyLines(row.vk, row.scan, row.extended)) {
      expected.push_back(line);
    }
  }
  // Fn has no PC key: nothing at all.
  lines.insert(lines.begin(), {R"({"t":"kd","k":63})", R"({"t":"ku","k":63})"});
  ASSERT_TRUE(drive(lines));
  EXPECT_TRUE(sawInOrder(expected));
  auto firstKey = std::find_if(seen_.begin(), seen_.end(),
                               [](const std::string &line) { return line.rfind("key", 0) == 0; });
  ASSERT_NE(firstKey, seen_.end());
  EXPECT_EQ(*firstKey, expected.front()) << "Fn posts nothing";
  EXPECT_TRUE(sawInOrder({"char 97"}, 0)) << "A typed a";
}

TEST_F(WineTest, WheelsInWheelUnitsWithTheRestCarried) {
  ASSERT_TRUE(drive({
      R"({"t":"wh","dy":100})",  // up: 100 pixels are two notches
      R"({"t":"wh","dy":-25})",  // down: half a notch
      R"({"t":"wh","dx":-25})",  // right: positive on Windows
      R"({"t":"wh","dx":50})",   // left: a notch, negative
      R"({"t":"wh","dy":1})", R"({"t":"wh","dy":1})", R"({"t":"wh","dy":1})",
      R"({"t":"wh","dy":1})", R"({"t":"wh","dy":1})",  // 2.4 units a pixel, carried
  }));
  EXPECT_TRUE(sawInOrder({"wheel 240 1", "wheel -60 1", "hwheel 60 1", "hwheel -120 1", "wheel 2 1",
                          "wheel 2 1", "wheel 3 1", "wheel 2 1", "wheel 3 1"}));
}
