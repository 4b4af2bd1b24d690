// The Windows desktop: every posted event replayed through SendInput at once, so each
// command has reached the system's input queue before the next is read.
#include "platform/windows/windows_desktop.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/desktop/typed_text.h"
#include "platform/rounding.h"
#include "platform/windows/absolute.h"
#include "platform/windows/display_changes.h"
#include "platform/windows/keys.h"
#include "platform/windows/reach.h"
#include "platform/windows/wheel.h"

namespace platform::windows {

namespace {

// A virtual key that no layout assigns: tapped while Alt or the Windows key is down, it
// makes the key's release end a chord, which opens neither the menu bar nor the Start
// menu.
constexpr WORD kUnassignedVirtualKey = 0xE8;

// The keys of Enter and Tab, which type line breaks and tabs in text.
constexpr WindowsKey kEnter{0x1c, false, VK_RETURN, 0};
constexpr WindowsKey kTab{0x0f, false, VK_TAB, 0};

// A key that our events pressed and did not release, with the virtual key it went down
// as: its release goes up as the same, whatever Num Lock or the layout became since.
struct HeldKey {
  WindowsKey key;
  WORD virtualKey;
  // Only modifiers went down since the system last saw this key go down: released now,
  // an Alt or Windows key would reach it as a tap of its own.
  bool bare = true;
  // A text went in while the key was held: the system saw it go up before the text and
  // down again after it, a press that the controller never made.
  bool liftedForText = false;
};

}  // namespace

struct WindowsDesktop::Session {
  std::vector<INPUT> inputs;  // one SendInput's worth, reused
  std::vector<HeldKey> held;
  // The monitors as last read, and the display generation they were read in.
  std::vector<CGRect> displays;
  bool displaysKnown = false;
  uint64_t displaysRead = 0;
  RECT virtualScreen{0, 0, 0, 0};
  bool virtualScreenKnown = false;
  uint64_t virtualScreenRead = 0;
  // Where creates(cursor) last found the pointer, until the next post returns: the
  // press that a command makes at the point it just read needs no second query.
  POINT cursor{0, 0};
  bool cursorKnown = false;
  int64_t carriedVertical = 0;
  int64_t carriedHorizontal = 0;

  void send() {
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    inputs.clear();
  }
};

namespace {

using Session = WindowsDesktop::Session;

INPUT mouseInput(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

// The virtual key of a key: its own, or for a typing key the one that the layout of the
// window in front gives its scan code, as the system finds it for a key of a real
// keyboard (Wine does not do so for injected scan codes).
WORD virtualKeyFor(WindowsKey key) {
  if (key.numLocked != 0 && (GetKeyState(VK_NUMLOCK) & 1) != 0) return key.numLocked;
  if (key.virtualKey != 0) return key.virtualKey;
  DWORD thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  return static_cast<WORD>(
      MapVirtualKeyExW(key.scan, MAPVK_VSC_TO_VK_EX, GetKeyboardLayout(thread)));
}

INPUT keyInput(WindowsKey key, WORD virtualKey, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = key.scan;
  input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

INPUT virtualKeyInput(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  return input;
}

INPUT unitInput(char16_t unit, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

// Pixels are whole; the point is rounded to the nearest one.
LONG toPixel(CGFloat coordinate) {
  if (!std::isfinite(coordinate)) return 0;
  return static_cast<LONG>(std::clamp(roundHalfAwayFromZero(coordinate), -1e9, 1e9));
}

// The rectangle that spans every monitor, read again only after the monitors changed.
const RECT &virtualScreen(Session &session) {
  uint64_t generation = displayGeneration();
  if (!session.virtualScreenKnown || session.virtualScreenRead != generation) {
    int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    session.virtualScreen = RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    session.virtualScreenKnown = true;
    session.virtualScreenRead = generation;
  }
  return session.virtualScreen;
}

// An absolute move over the virtual desktop (every monitor), with `extra` flags.
INPUT moveInput(Session &session, CGPoint location, DWORD extra) {
  const RECT &screen = virtualScreen(session);
  return mouseInput(
      MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | extra,
      normalizedCoordinate(toPixel(location.x), screen.left, screen.right - screen.left),
      normalizedCoordinate(toPixel(location.y), screen.top, screen.bottom - screen.top));
}

// The system's left button is the physical one: with the buttons swapped in the
// settings it is the secondary button. The platform's left button is the primary one.
DWORD buttonFlag(PointerButton button, bool down) {
  bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  if (button == PointerButton::middle) return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
  bool right = (button == PointerButton::right) != swapped;
  if (right) return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
}

// A key that is not a modifier went down: no held key is bare any more.
void pressedOtherKey(Session &session) {
  for (HeldKey &held : session.held) held.bare = false;
}

// The unassigned key tapped under the held keys: the release of any of them that comes
// next ends a chord.
void chordHeldKeys(Session &session) {
  session.inputs.push_back(virtualKeyInput(kUnassignedVirtualKey, true));
  session.inputs.push_back(virtualKeyInput(kUnassignedVirtualKey, false));
  pressedOtherKey(session);
}

// Held modifiers ride on later input through the system's own key state.
//
// An Alt or Windows key that a text lifted and pressed again, released with nothing
// pressed since, would reach the system as a tap of that key alone and open a menu
// that the controller never asked for: the release ends a chord instead. A tap that
// the controller makes itself, with nothing between the press and the release, stays
// a tap.
void pressKey(Session &session, CGKeyCode keyCode, bool down) {
  WindowsKey key = keyFor(keyCode);
  if (key.scan == 0) return;
  auto found = std::find_if(session.held.begin(), session.held.end(),
                            [&](const HeldKey &held) { return held.key == key; });
  WORD virtualKey = found != session.held.end() ? found->virtualKey : virtualKeyFor(key);
  if (down) {
    if (!isModifier(key)) pressedOtherKey(session);
    if (found == session.held.end()) session.held.push_back({key, virtualKey});
  } else if (found != session.held.end()) {
    if (opensMenu(key) && found->bare && found->liftedForText) chordHeldKeys(session);
    session.held.erase(found);
  }
  session.inputs.push_back(keyInput(key, virtualKey, down));
}

void typeKey(Session &session, WindowsKey key) {
  session.inputs.push_back(keyInput(key, key.virtualKey, true));
  session.inputs.push_back(keyInput(key, key.virtualKey, false));
}

// Text goes in as it is, whatever the layout; what no key types (control characters
// other than line breaks and tabs) is left out, as on every desktop.
void typeUnits(Session &session, std::u16string_view units) {
  for (char16_t unit : units) {
    bool surrogate = unit >= 0xd800 && unit <= 0xdfff;
    if (!surrogate && keysymFor(unit) == 0) continue;
    if (unit == u'\n' || unit == u'\r') {
      typeKey(session, kEnter);
    } else if (unit == u'\t') {
      typeKey(session, kTab);
    } else {
      session.inputs.push_back(unitInput(unit, true));
      session.inputs.push_back(unitInput(unit, false));
    }
  }
}

// Held modifiers add nothing to text: ours go up around it and down again after it,
// each lift and press ending a chord where a bare Alt or Windows key would make a tap.
void typeText(Session &session, std::u16string_view units) {
  if (std::any_of(session.held.begin(), session.held.end(),
                  [](const HeldKey &held) { return opensMenu(held.key) && held.bare; })) {
    chordHeldKeys(session);
  }
  for (const HeldKey &held : session.held) {
    if (isModifier(held.key)) session.inputs.push_back(keyInput(held.key, held.virtualKey, false));
  }
  typeUnits(session, units);
  for (HeldKey &held : session.held) {
    if (!isModifier(held.key)) continue;
    session.inputs.push_back(keyInput(held.key, held.virtualKey, true));
    held.bare = true;
    held.liftedForText = true;
  }
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT &r = info.rcMonitor;
    reinterpret_cast<std::vector<CGRect> *>(list)->push_back(
        CGRect{{static_cast<CGFloat>(r.left), static_cast<CGFloat>(r.top)},
               {static_cast<CGFloat>(r.right - r.left), static_cast<CGFloat>(r.bottom - r.top)}});
  }
  return TRUE;
}

}  // namespace

WindowsDesktop::WindowsDesktop() : session_(std::make_unique<Session>()) {
  // Coordinates are the monitors' own pixels, not the ones that scaling would make up
  // for a program that does not know about it.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  watchDisplayChanges();
}

WindowsDesktop::~WindowsDesktop() = default;

// Events are made whether or not they reach a window; only the cursor must be read,
// which fails while another desktop has the input.
bool WindowsDesktop::creates(Creation kind) {
  if (kind != Creation::cursor) return true;
  session_->cursorKnown = GetCursorPos(&session_->cursor) != 0;
  return session_->cursorKnown;
}

CGPoint WindowsDesktop::cursorLocation() {
  return CGPoint{static_cast<CGFloat>(session_->cursor.x),
                 static_cast<CGFloat>(session_->cursor.y)};
}

void WindowsDesktop::moveTo(CGPoint location) {
  session_->inputs.push_back(moveInput(*session_, location, 0));
}

// The move and the button go in one input: nothing can come between them.
void WindowsDesktop::button(PointerButton button, CGPoint location, bool down) {
  Session &session = *session_;
  DWORD flag = buttonFlag(button, down);
  POINT cursor = session.cursor;
  bool known = session.cursorKnown || GetCursorPos(&cursor);
  bool there = known && cursor.x == toPixel(location.x) && cursor.y == toPixel(location.y);
  session.inputs.push_back(there ? mouseInput(flag) : moveInput(session, location, flag));
}

void WindowsDesktop::key(CGKeyCode keyCode, bool down) { pressKey(*session_, keyCode, down); }

void WindowsDesktop::text(std::u16string_view units) { typeText(*session_, units); }

// Windows counts a tilt to the right as positive.
void WindowsDesktop::wheel(int32_t verticalPixels, int32_t horizontalPixels) {
  Session &session = *session_;
  int64_t vertical = wheelUnits(session.carriedVertical, verticalPixels);
  int64_t horizontal = -wheelUnits(session.carriedHorizontal, horizontalPixels);
  if (vertical != 0) {
    session.inputs.push_back(
        mouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(static_cast<int32_t>(vertical))));
  }
  if (horizontal != 0) {
    session.inputs.push_back(
        mouseInput(MOUSEEVENTF_HWHEEL, 0, 0, static_cast<DWORD>(static_cast<int32_t>(horizontal))));
  }
}

// One SendInput for all that one event makes.
void WindowsDesktop::flush() { session_->send(); }

// What creates(cursor) read was for this event only.
void WindowsDesktop::forgetReadings() { session_->cursorKnown = false; }

const std::vector<CGRect> &WindowsDesktop::activeDisplays() {
  Session &session = *session_;
  uint64_t generation = displayGeneration();
  if (!session.displaysKnown || session.displaysRead != generation) {
    session.displays.clear();
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&session.displays));
    session.displaysKnown = true;
    session.displaysRead = generation;
  }
  return session.displays;
}

// There is no permission to ask for: the answer is whether our input reaches the
// desktop and window that have the input now.
bool WindowsDesktop::accessibilityTrusted(bool) { return injectedInputReaches(); }

}  // namespace platform::windows
