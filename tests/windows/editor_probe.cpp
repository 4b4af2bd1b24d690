// The editor probe of the Windows tests: it starts one of the system's own editors
// (Notepad unless the arguments name a program and the window class of its edit
// control), waits until its window has the input, and answers "state" on standard
// input with what a user would see: whether the editor is in front, whether it is in
// menu mode (its menu bar holding the keyboard), and the text of its edit control. A
// low-level hook logs every key as the system takes it, "key down VK" and "key up VK".
// The end of standard input ends the editor and the probe.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "helper_lines.h"

namespace {

constexpr UINT kStateQuery = WM_APP + 1;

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
  const wchar_t *editClass;
  HWND window = nullptr;
  HWND edit = nullptr;
};

BOOL CALLBACK findEdit(HWND child, LPARAM data) {
  auto &found = *reinterpret_cast<Found *>(data);
  wchar_t name[64] = L"";
  GetClassNameW(child, name, 64);
  if (std::wcscmp(name, found.editClass) != 0) return TRUE;
  found.edit = child;
  return FALSE;
}

// The editor's window: the one of its process that holds an edit control of the class.
BOOL CALLBACK findWindow(HWND window, LPARAM data) {
  auto &found = *reinterpret_cast<Found *>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != found.process || !IsWindowVisible(window)) return TRUE;
  EnumChildWindows(window, findEdit, data);
  if (found.edit == nullptr) return TRUE;
  found.window = window;
  return FALSE;
}

// The edit control's text as UTF-8 in hexadecimal, so that any text fits on one line.
std::string editText(HWND edit) {
  std::wstring text(static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  LRESULT length =
      SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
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

void logState(HWND editor, HWND edit) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(editor, nullptr), &thread);
  bool menu = (thread.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
  logLine("state front %d menu %d text %s", GetForegroundWindow() == editor, menu,
          editText(edit).c_str());
}

std::wstring wide(const char *text) {
  std::wstring result(std::strlen(text), L'\0');
  int length =
      MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), static_cast<int>(result.size()) + 1);
  result.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  // The program's path alone, quoted: it may hold blanks.
  std::wstring commandLine = L"\"" + wide(argc > 1 ? argv[1] : "notepad.exe") + L"\"";
  std::wstring editClass = wide(argc > 2 ? argv[2] : "Edit");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    logLine("failed %ls did not start (%lu)", commandLine.c_str(), GetLastError());
    return 1;
  }
  WaitForInputIdle(started.hProcess, 30000);
  // Its window, then the input: a new window is brought to the front as it opens, but
  // the probe waits until the system says so.
  Found found{started.dwProcessId, editClass.c_str()};
  for (int tries = 0;
       tries < 300 && (found.edit == nullptr || GetForegroundWindow() != found.window); ++tries) {
    if (found.edit == nullptr) EnumWindows(findWindow, reinterpret_cast<LPARAM>(&found));
    if (found.edit != nullptr && tries == 100) SetForegroundWindow(found.window);
    Sleep(50);
  }
  if (found.edit == nullptr || GetForegroundWindow() != found.window) {
    logLine("failed the window %p with its edit control %p never came to the front",
            static_cast<void *>(found.window), static_cast<void *>(found.edit));
    TerminateProcess(started.hProcess, 1);
    return 1;
  }
  SetWindowsHookExW(WH_KEYBOARD_LL, onKey, GetModuleHandleW(nullptr), 0);
  // The message queue exists now, so the reader's messages are not lost.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  readQueries("state", kStateQuery);
  logLine("ready");
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kStateQuery) logState(found.window, found.edit);
  }
  TerminateProcess(started.hProcess, 0);
  WaitForSingleObject(started.hProcess, 10000);
  return 0;
}
