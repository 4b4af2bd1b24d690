// The Notepad probe of the Windows tests: it starts the system's own Notepad, waits
// until its window has the input, and answers "state" on standard input with what a
// user would see: whether Notepad is in front, whether its menu bar holds the keyboard
// (menu mode), and the text of its edit control. A low-level hook logs every key as the
// system takes it, "key down VK" and "key up VK". The end of standard input ends
// Notepad and the probe.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

DWORD mainThread = 0;
constexpr UINT kStateQuery = WM_APP + 1;

void logLine(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LRESULT CALLBACK onKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto &event = *reinterpret_cast<KBDLLHOOKSTRUCT *>(data);
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    logLine("key %s %lu", down ? "down" : "up", event.vkCode);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

struct Found {
  DWORD process;
  HWND window;
};

BOOL CALLBACK findWindow(HWND window, LPARAM data) {
  auto &found = *reinterpret_cast<Found *>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != found.process || !IsWindowVisible(window)) return TRUE;
  found.window = window;
  return FALSE;
}

// The edit control's text as UTF-8 in hexadecimal, so that any text fits on one line.
std::string editText(HWND edit) {
  std::wstring text(static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  LRESULT length = SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  std::string utf8(text.size() * 3, '\0');
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                  utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<size_t>(bytes > 0 ? bytes : 0));
  std::string hex;
  char digits[3];
  for (unsigned char byte : utf8) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

void logState(HWND notepad, HWND edit) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(notepad, nullptr), &thread);
  bool menu = (thread.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
  logLine("state front %d menu %d text %s", GetForegroundWindow() == notepad, menu,
          editText(edit).c_str());
}

DWORD WINAPI readCommands(void *) {
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, "state", 5) == 0) PostThreadMessageW(mainThread, kStateQuery, 0, 0);
  }
  PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
  return 0;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  mainThread = GetCurrentThreadId();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  wchar_t commandLine[] = L"notepad.exe";
  if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    logLine("failed notepad.exe did not start (%lu)", GetLastError());
    return 1;
  }
  WaitForInputIdle(started.hProcess, 30000);
  // Its window, then the input: a new window is brought to the front as it opens, but
  // the probe waits until the system says so.
  Found found{started.dwProcessId, nullptr};
  HWND edit = nullptr;
  for (int tries = 0; tries < 300 && (edit == nullptr || GetForegroundWindow() != found.window);
       ++tries) {
    if (found.window == nullptr) EnumWindows(findWindow, reinterpret_cast<LPARAM>(&found));
    if (found.window != nullptr) edit = FindWindowExW(found.window, nullptr, L"Edit", nullptr);
    if (found.window != nullptr && tries == 100) SetForegroundWindow(found.window);
    Sleep(50);
  }
  if (edit == nullptr || GetForegroundWindow() != found.window) {
    logLine("failed Notepad's window %p edit %p never came to the front",
            static_cast<void *>(found.window), static_cast<void *>(edit));
    TerminateProcess(started.hProcess, 1);
    return 1;
  }
  SetWindowsHookExW(WH_KEYBOARD_LL, onKey, GetModuleHandleW(nullptr), 0);
  // The message queue exists now, so the reader's messages are not lost.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  CreateThread(nullptr, 0, readCommands, nullptr, 0, nullptr);
  logLine("ready");
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kStateQuery) logState(found.window, edit);
  }
  TerminateProcess(started.hProcess, 0);
  WaitForSingleObject(started.hProcess, 10000);
  return 0;
}
