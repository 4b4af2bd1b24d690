// The monitors change rarely, and asking for them is slow under Wine (a fraction of a
// millisecond per call); the system tells every top-level window when they change.
#include "platform/windows/display_changes.h"

#include <windows.h>

#include <atomic>

namespace platform::windows {

namespace {

std::atomic<uint64_t> generation{0};
std::atomic<bool> watching{false};

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A change of resolution, of arrangement, or of a setting that moves the work area.
  if (message == WM_DISPLAYCHANGE || message == WM_SETTINGCHANGE || message == WM_DPICHANGED) {
    ++generation;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI listen(void *started) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = onMessage;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"inputsynth-display-changes";
  RegisterClassW(&windowClass);
  // A top-level window (a message-only one is not told), never shown.
  HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, windowClass.lpszClassName, L"", WS_POPUP,
                      0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
  watching = window != nullptr;
  SetEvent(static_cast<HANDLE>(started));
  if (window == nullptr) return 0;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

void watchDisplayChanges() {
  static bool started = false;
  if (started) return;
  started = true;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, listen, ready, 0, nullptr);
  if (thread != nullptr) {
    // A change during the first reading must not be missed: the window exists first.
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(thread);
  }
  CloseHandle(ready);
}

// Without notice, every reading is stale at once.
uint64_t displayGeneration() { return watching ? generation.load() : ++generation; }

}  // namespace platform::windows
