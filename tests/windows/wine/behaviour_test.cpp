// The behaviour table on the Wine desktop, through the Windows observer's lines: its
// low-level hooks for the pointer, buttons, keys and wheel, its window for the text.
#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/behaviour_table.h"
#include "windows/wine/wine.h"

namespace desktoptest {
namespace {

constexpr double kLineLimit = 30;  // seconds: Wine starts slowly
constexpr int kPacket = 231;       // VK_PACKET: a character of text, no key of its own

// The keys that the rows name, by their virtual keys.
const std::map<int, int> kNamedKeys{
    {0x41, 0},  {0x53, 1},  {0xa0, 56}, {0xa1, 60}, {0xa2, 59},
    {0xa3, 62}, {0xa4, 58}, {0xa5, 61}, {0x5b, 55}, {0x5c, 54},
};

int keyOf(int vk) {
  auto found = kNamedKeys.find(vk);
  return found == kNamedKeys.end() ? -1 : found->second;
}

void appendUtf8(std::string &out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xc0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xe0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  }
}

class Wine : public Desktop {
 public:
  std::string start() {
    const wine::Desktop &desktop = wine::desktop();
    if (!desktop.ready()) return "Windows tests skipped: " + desktop.failure();
    observer_ = std::make_unique<testproc::Process>(desktop.command("observer.exe"));
    bool ok = false;
    std::string line = observer_->readLine(kLineLimit, ok);
    if (!ok || line.rfind("ready", 0) != 0 || line.find("focus 1") == std::string::npos) {
      ADD_FAILURE() << "the observer did not start with the focus: " << line;
      return "no observer";
    }
    return "";
  }

  ~Wine() override {
    if (observer_) observer_->finish();
  }

  Profile profile() const override {
    Profile p;
    p.displays = {{0, 0, 1280, 800}};
    p.wholePixels = true;
    p.farEdge = 1;
    p.wheelPixels = 5;  // a notch, WHEEL_DELTA units, is 50 pixels
    p.wheelUnits = 12;
    // Wine delivers SIGINT to a Windows program as the console's Ctrl+C event, and the
    // program ends with STATUS_CONTROL_C_EXIT, of which the low byte is seen here.
    p.stopSignal = SIGINT;
    p.stopExits = true;
    p.stopStatus = 0xC000013A & 0xff;
    return p;
  }

  std::unique_ptr<testproc::Process> startInputsynth() override {
    return std::make_unique<testproc::Process>(wine::desktop().command("inputsynth.exe"));
  }

  // The hooks run before SendInput returns, so the answer to "held" comes after every
  // line of what was posted; the window's characters may come later still.
  Look look() override {
    Look look;
    observer_->write("held\n");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLineLimit);
    for (;;) {
      double left =
          std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
      bool ok = false;
      std::string line = left > 0 ? observer_->readLine(left, ok) : "";
      if (!ok) {
        ADD_FAILURE() << "the observer did not answer \"held\"";
        break;
      }
      if (line.rfind("held", 0) == 0) {
        held(line, look);
        break;
      }
      add(line, look.seen);
    }
    look.text = text_;
    look.x = x_;
    look.y = y_;
    return look;
  }

 private:
  void held(const std::string &line, Look &look) {
    std::istringstream words(line.substr(4));
    for (int vk = 0; words >> vk;) {
      if (vk == 1) {
        look.buttonsHeld.insert(Button::left);
      } else if (vk == 2) {
        look.buttonsHeld.insert(Button::right);
      } else if (vk == 4) {
        look.buttonsHeld.insert(Button::middle);
      } else {
        look.keysHeld.insert(keyOf(vk));
      }
    }
  }

  void add(const std::string &line, std::vector<Seen> &into) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    // The hooks' lines end in the flag that the event was injected: inputsynth's are; the
    // desktop's own (Wine centres the pointer as programs start) are not the rows'
    // concern, save where they leave the pointer.
    bool hooked = what == "move" || what == "down" || what == "up" || what == "wheel" ||
                  what == "hwheel" || what == "key";
    if (hooked && line.back() != '1') {
      if (what == "move") words >> x_ >> y_;
      return;
    }
    Seen seen;
    if (what == "move") {
      words >> x_ >> y_;
      seen.kind = Seen::move;
      seen.x = x_;
      seen.y = y_;
    } else if (what == "down" || what == "up") {
      std::string button;
      double x = 0, y = 0;
      words >> button >> x >> y;
      seen.kind = what == "down" ? Seen::press : Seen::release;
      seen.button = button == "right"    ? Button::right
                    : button == "middle" ? Button::middle
                                         : Button::left;
      seen.x = x;
      seen.y = y;
      seen.modifiers = modifiers_;
    } else if (what == "wheel" || what == "hwheel") {
      long units = 0;
      words >> units;
      seen.kind = Seen::scroll;
      // Positive horizontal units scroll right on Windows.
      (what == "wheel" ? seen.vertical : seen.horizontal) = what == "wheel" ? units : -units;
      seen.modifiers = modifiers_;
    } else if (what == "key") {
      std::string direction;
      int vk = 0;
      words >> direction >> vk;
      if (vk == kPacket) return;
      bool down = direction == "down";
      seen.kind = down ? Seen::keyDown : Seen::keyUp;
      seen.key = keyOf(vk);
      seen.modifiers = modifiers_;
      track(vk, down);
    } else if (what == "char") {
      unsigned unit = 0;
      words >> unit;
      addUnit(static_cast<char16_t>(unit));
      return;
    } else {
      return;  // the window's clicks, focus and system characters
    }
    into.push_back(seen);
  }

  // The modifiers that the hooks saw go down and not up: what the system holds.
  void track(int vk, bool down) {
    if (vk == 0xa0 || vk == 0xa1) shift_[vk - 0xa0] = down;
    if (vk == 0xa2 || vk == 0xa3) control_[vk - 0xa2] = down;
    if (vk == 0xa4 || vk == 0xa5) alt_[vk - 0xa4] = down;
    if (vk == 0x5b || vk == 0x5c) windows_[vk - 0x5b] = down;
    modifiers_.shift = shift_[0] || shift_[1];
    modifiers_.control = control_[0] || control_[1];
    modifiers_.alt = alt_[0] || alt_[1];
    modifiers_.super = windows_[0] || windows_[1];
  }

  void addUnit(char16_t unit) {
    if (unit >= 0xd800 && unit <= 0xdbff) {
      high_ = unit;
      return;
    }
    char32_t point = unit;
    if (unit >= 0xdc00 && unit <= 0xdfff && high_ != 0) {
      point = 0x10000 + (char32_t{high_ & 0x3ffu} << 10) + (unit & 0x3ffu);
    }
    high_ = 0;
    appendUtf8(text_, point);
  }

  std::unique_ptr<testproc::Process> observer_;
  double x_ = 0, y_ = 0;
  bool shift_[2] = {}, control_[2] = {}, alt_[2] = {}, windows_[2] = {};
  Modifiers modifiers_;
  std::string text_;
  char16_t high_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> startDesktop(std::string &why) {
  auto desktop = std::make_unique<Wine>();
  why = desktop->start();
  if (!why.empty()) return nullptr;
  return desktop;
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopBehaviour, ::testing::ValuesIn(behaviourRows()), rowName);

}  // namespace desktoptest
