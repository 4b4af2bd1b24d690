// The observer of the Windows tests: low-level hooks that see every mouse and key
// event as the system takes it, and a focused window that logs the characters and
// clicks it receives, one line each on standard output. "held" on standard input
// asks for the keys and buttons that the system holds down; its end ends the observer.
// With the argument "chars" only the window logs (the benchmark's receiver: hooks
// slow down every event of the desktop).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "helper_lines.h"

namespace {

constexpr UINT kHeldQuery = WM_APP + 1;
// Changes of focus are logged once the ready line is out, so that a lost focus shows
// in a test's record next to the characters it kept from the window.
bool announced = false;

const char *mouseName(WPARAM message) {
  switch (message) {
    case WM_MOUSEMOVE:
      return "move";
    case WM_LBUTTONDOWN:
      return "down left";
    case WM_LBUTTONUP:
      return "up left";
    case WM_RBUTTONDOWN:
      return "down right";
    case WM_RBUTTONUP:
      return "up right";
    case WM_MBUTTONDOWN:
      return "down middle";
    case WM_MBUTTONUP:
      return "up middle";
    case WM_MOUSEWHEEL:
      return "wheel";
    case WM_MOUSEHWHEEL:
      return "hwheel";
    default:
      return nullptr;
  }
}

LRESULT CALLBACK onMouse(int code, WPARAM message, LPARAM data) {
  const char *name = mouseName(message);
  if (code == HC_ACTION && name != nullptr) {
    const auto &event = *reinterpret_cast<MSLLHOOKSTRUCT *>(data);
    int injected = (event.flags & LLMHF_INJECTED) != 0;
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
      logLine("%s %d %d", name, static_cast<short>(HIWORD(event.mouseData)), injected);
    } else {
      logLine("%s %ld %ld %d", name, event.pt.x, event.pt.y, injected);
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK onKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto &event = *reinterpret_cast<KBDLLHOOKSTRUCT *>(data);
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    logLine("key %s %lu %lu %d %d", down ? "down" : "up", event.vkCode, event.scanCode,
            (event.flags & LLKHF_EXTENDED) != 0, (event.flags & LLKHF_INJECTED) != 0);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

void logHeld() {
  char line[4096] = "held";
  for (int key = 1; key < 256; ++key) {
    // The generic Shift, Ctrl and Alt stand for their left and right keys.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) continue;
    if ((GetAsyncKeyState(key) & 0x8000) != 0) {
      size_t used = std::strlen(line);
      std::snprintf(line + used, sizeof line - used, " %d", key);
    }
  }
  logLine("%s", line);
}

LRESULT CALLBACK onWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      logLine("char %u", static_cast<unsigned>(wParam));
      return 0;
    case WM_SYSCHAR:
      logLine("syschar %u", static_cast<unsigned>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      logLine("click %s shift %d", mouseName(message) + 5, (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_ACTIVATE:
      if (announced) logLine("active %d", LOWORD(wParam) != WA_INACTIVE);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_KILLFOCUS:
      if (announced) logLine("focus lost");
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool hooks = argc < 2 || std::strcmp(argv[1], "chars") != 0;
  _setmode(_fileno(stdout), _O_BINARY);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = onWindow;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"inputsynth-observer";
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"observer", WS_POPUP | WS_VISIBLE,
                                100, 100, 800, 600, nullptr, nullptr, instance, nullptr);
  SetForegroundWindow(window);
  SetFocus(window);
  if (hooks) {
    SetWindowsHookExW(WH_MOUSE_LL, onMouse, instance, 0);
    SetWindowsHookExW(WH_KEYBOARD_LL, onKey, instance, 0);
  }
  // The message queue exists now, so the reader's messages are not lost.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  readQueries("held", kHeldQuery);
  RECT frame{};
  GetWindowRect(window, &frame);
  logLine("ready %ld %ld %ld %ld focus %d", frame.left, frame.top, frame.right, frame.bottom,
          GetFocus() == window);
  announced = true;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kHeldQuery) {
      logHeld();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
