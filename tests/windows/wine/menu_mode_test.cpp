// Alt and the Windows key held across text, into the system's own Notepad and WordPad:
// the text and everything typed after it must reach the edit control, and no menu may
// open that the controller did not open itself. The probe reads the editor back as a
// user sees it (menu mode, the edit text) and logs every key that the system takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../../process/missing_server.h"
#include "json/writer.h"
#include "process/process.h"
#include "process/replies.h"
#include "windows/wine/wine.h"

namespace {

std::string txt(const std::string &utf8) {
  std::string line = R"({"t":"txt","s":)";
  json::appendString(line, utf8);
  return line + "}";
}

std::string kd(int key) { return R"({"t":"kd","k":)" + std::to_string(key) + "}"; }
std::string ku(int key) { return R"({"t":"ku","k":)" + std::to_string(key) + "}"; }

std::string fromHex(const std::string &hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The virtual keys of the modifiers, left and right, as the system's hook reports them.
bool isModifierKey(int vk) { return (vk >= 160 && vk <= 165) || vk == 91 || vk == 92; }
bool opensMenuKey(int vk) { return vk == 164 || vk == 165 || vk == 91 || vk == 92; }

// Every release of Alt or the Windows key that the system took with nothing but
// modifiers pressed since that key went down: a tap that opens a menu.
std::vector<std::string> bareTaps(const std::vector<std::string> &keys) {
  std::vector<std::string> taps;
  std::vector<int> bare;  // Alt and Windows keys down with only modifiers since
  for (const std::string &line : keys) {
    bool down = line.rfind("key down ", 0) == 0;
    int vk = std::stoi(line.substr(down ? 9 : 7));
    if (down) {
      if (!isModifierKey(vk)) bare.clear();
      if (opensMenuKey(vk) && std::find(bare.begin(), bare.end(), vk) == bare.end())
        bare.push_back(vk);
    } else if (auto found = std::find(bare.begin(), bare.end(), vk); found != bare.end()) {
      taps.push_back("tap of virtual key " + std::to_string(vk));
      bare.erase(found);
    }
  }
  return taps;
}

struct EditorState {
  bool front = false;
  bool menu = false;
  std::string text;
};

// One of the system's editors: its program, and the window class of its edit control.
struct Editor {
  const char *name;
  const char *program;
  const char *editClass;
};

const Editor kEditors[]{
    {"Notepad", "notepad.exe", "Edit"},
    {"WordPad", R"(C:\Program Files\Windows NT\Accessories\wordpad.exe)", "RichEdit20W"}};

// The probe with its editor, started afresh, and inputsynth.exe run on it.
class EditorUnderTest {
 public:
  EditorUnderTest(wine::Desktop &desktop, const Editor &editor) : desktop_(desktop) {
    probe_ = std::make_unique<testproc::Process>(
        desktop.command("editor_probe.exe", {editor.program, editor.editClass}));
    bool ok = false;
    std::string line = probe_->readLine(60, ok);
    failure_ = !ok ? "the probe did not start" : line == "ready" ? "" : line;
  }
  ~EditorUnderTest() { probe_->finish(); }
  EditorUnderTest(const EditorUnderTest &) = delete;
  EditorUnderTest &operator=(const EditorUnderTest &) = delete;

  const std::string &failure() const { return failure_; }

  // One run of inputsynth.exe on the lines, to the end of its input.
  ::testing::AssertionResult drive(const std::vector<std::string> &lines) {
    testproc::Process inputsynth(desktop_.command("inputsynth.exe"));
    bool ok = false;
    inputsynth.readLine(30, ok);
    std::string input;
    for (const std::string &line : lines) input += line + "\n";
    inputsynth.write(input + "{\"t\":\"chk\"}\n");
    std::string reply = inputsynth.readLine(60, ok);
    testproc::Outcome outcome = inputsynth.finish();
    if (reply == testproc::kTrusted && outcome.exited && outcome.status == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "inputsynth replied \"" << reply << "\" and ended "
           << (outcome.exited ? "with " : "by signal ") << outcome.status << ": " << outcome.err;
  }

  // The editor as it stands once it shows `text` with the menu as `menu` says, or as
  // it stands after `seconds` when it never does.
  EditorState settle(const std::string &text, bool menu, double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    EditorState state;
    do {
      state = query();
      if (state.text == text && state.menu == menu) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return state;
  }

  // The keys that the system took so far, "key down VK" and "key up VK".
  const std::vector<std::string> &keys() const { return keys_; }

 private:
  EditorState query() {
    probe_->write("state\n");
    bool ok = false;
    for (;;) {
      std::string line = probe_->readLine(10, ok);
      if (!ok) return {};
      if (line.rfind("key ", 0) == 0) {
        keys_.push_back(line);
        continue;
      }
      if (line.rfind("state ", 0) != 0) continue;
      EditorState state;
      state.front = line.find(" front 1") != std::string::npos;
      state.menu = line.find(" menu 1") != std::string::npos;
      size_t text = line.find(" text ");
      if (text != std::string::npos) state.text = fromHex(line.substr(text + 6));
      return state;
    }
  }

  wine::Desktop &desktop_;
  std::unique_ptr<testproc::Process> probe_;
  std::string failure_;
  std::vector<std::string> keys_;
};

// Every row that leaves no menu open ends on a text typed after every release: once
// the editor shows it, it has handled every release before it.
struct MenuCase {
  const char *name;
  // Each a run of inputsynth.exe to the end of its input.
  std::vector<std::vector<std::string>> runs;
  std::string text;       // what the edit control holds afterwards
  bool menu = false;      // whether the editor is in menu mode afterwards
  bool tapMeant = false;  // the controller tapped Alt alone itself
};

void PrintTo(const MenuCase &row, std::ostream *out) { *out << row.name; }
void PrintTo(const Editor &editor, std::ostream *out) { *out << editor.name; }

class MenuMode : public ::testing::TestWithParam<std::tuple<Editor, MenuCase>> {};

const std::string kLetter =
    "Dear Ms. Lindqvist,\n"
    "thank you for the offer of 14 March; we accept the prices (EUR 1,250.00 net) and the\n"
    "terms: delivery within 30 days, payment within 60. Grüße aus Köln, naïve façade.\n";

const std::vector<MenuCase> kCases{
    {"AltReleasedByItsKu", {{kd(58), txt("x"), ku(58), txt("y")}}, "xy"},
    {"AltReleasedByReset", {{kd(58), txt("x"), R"({"t":"reset"})", txt("y")}}, "xy"},
    {"AltReleasedAtTheEndOfInput", {{kd(58), txt("x")}, {txt("y")}}, "xy"},
    {"RightAlt", {{kd(61), txt("x"), ku(61), txt("y")}}, "xy"},
    {"WindowsKey", {{kd(55), txt("x"), ku(55), txt("y")}}, "xy"},
    {"RightWindowsKey", {{kd(54), txt("x"), ku(54), txt("y")}}, "xy"},
    {"AltAndWindowsKeyTogether",
     {{kd(58), kd(55), txt("x"), ku(55), txt("y"), ku(58), txt("z")}},
     "xyz"},
    {"AltTwiceAcrossText", {{kd(58), txt("x"), ku(58), kd(58), txt("y"), ku(58), txt("z")}}, "xyz"},
    // A long letter, a line at a time, with Shift and Alt held throughout.
    {"ShiftAndAltAcrossALongText",
     {[] {
       std::vector<std::string> lines{kd(56), kd(58)};
       for (size_t start = 0, end; start < kLetter.size(); start = end) {
         end = kLetter.find('\n', start) + 1;
         lines.push_back(txt(kLetter.substr(start, end - start)));
       }
       lines.insert(lines.end(), {ku(58), ku(56), txt("Yours sincerely")});
       return lines;
     }()},
     kLetter + "Yours sincerely"},
    // What the controller asks for itself still happens: Alt with F after a text opens
    // the File menu, and a tap of Alt alone the menu bar.
    {"AltChordAfterTextOpensItsMenu", {{kd(58), txt("x"), kd(3), ku(3), ku(58)}}, "x", true},
    {"AltTappedAloneOpensTheMenu", {{kd(58), ku(58)}}, "", true, true},
};

// The text as an edit control gives it back: a line break as CR LF.
std::string asEdited(const std::string &text) {
  std::string edited;
  for (char c : text) edited += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return edited;
}

TEST_P(MenuMode, TextArrivesAndNoMenuOpensUnasked) {
  const auto &[editor, row] = GetParam();
  wine::Desktop &desktop = wine::desktop();
  if (!desktop.ready()) SKIP_WITHOUT_SERVER() << "Windows tests skipped: " << desktop.failure();
  EditorUnderTest editing(desktop, editor);
  ASSERT_EQ(editing.failure(), "");
  for (const std::vector<std::string> &run : row.runs) ASSERT_TRUE(editing.drive(run));
  std::string text = asEdited(row.text);
  EditorState state = editing.settle(text, row.menu);
  EXPECT_EQ(state.text, text);
  EXPECT_EQ(state.menu, row.menu) << (state.menu ? "File is highlighted" : "no menu mode");
  EXPECT_TRUE(state.front) << editor.name << " lost the input";
  std::vector<std::string> taps = bareTaps(editing.keys());
  if (row.tapMeant) {
    EXPECT_EQ(taps, std::vector<std::string>{"tap of virtual key 164"});
  } else {
    EXPECT_EQ(taps, std::vector<std::string>{}) << "a menu key went up as a tap of its own";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wine, MenuMode, ::testing::Combine(::testing::ValuesIn(kEditors), ::testing::ValuesIn(kCases)),
    [](const ::testing::TestParamInfo<std::tuple<Editor, MenuCase>> &param) {
      return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

}  // namespace
