// The two conditions under which the system drops injected input without a word: the
// input desktop is not ours, or the window in front runs at a higher integrity level.
#include "platform/windows/reach.h"

#include <windows.h>

#include <array>
#include <cwchar>

namespace platform::windows {

namespace {

bool sameName(HDESK a, HDESK b) {
  std::array<wchar_t, 256> nameA{}, nameB{};
  DWORD needed = 0;
  auto bytes = static_cast<DWORD>(nameA.size() * sizeof(wchar_t));
  if (!GetUserObjectInformationW(a, UOI_NAME, nameA.data(), bytes, &needed)) return false;
  if (!GetUserObjectInformationW(b, UOI_NAME, nameB.data(), bytes, &needed)) return false;
  return std::wcscmp(nameA.data(), nameB.data()) == 0;
}

bool inputDesktopIsOurs() {
  // The secure desktop cannot be opened at all from a user's process.
  HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (input == nullptr) return false;
  bool ours = sameName(input, GetThreadDesktop(GetCurrentThreadId()));
  CloseDesktop(input);
  return ours;
}

// The mandatory integrity level of a process (its RID: 0x2000 medium, 0x3000 high),
// or -1 when it cannot be read.
long integrityLevel(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return -1;
  long level = -1;
  std::array<unsigned char, 256> buffer{};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenIntegrityLevel, buffer.data(),
                          static_cast<DWORD>(buffer.size()), &size)) {
    auto *label = reinterpret_cast<TOKEN_MANDATORY_LABEL *>(buffer.data());
    PSID sid = label->Label.Sid;
    UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count > 0) level = static_cast<long>(*GetSidSubAuthority(sid, count - 1U));
  }
  CloseHandle(token);
  return level;
}

bool foregroundAcceptsOurInput() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return true;
  DWORD processId = 0;
  GetWindowThreadProcessId(foreground, &processId);
  if (processId == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return false;
  long theirs = integrityLevel(process);
  CloseHandle(process);
  long ours = integrityLevel(GetCurrentProcess());
  return theirs >= 0 && ours >= 0 && theirs <= ours;
}

}  // namespace

bool injectedInputReaches() { return inputDesktopIsOurs() && foregroundAcceptsOurInput(); }

}  // namespace platform::windows
