// The command loop's input on Windows: standard input read with ReadFile (a pipe or a
// file) or ReadConsoleW (a console), and the console control events by which a
// controller ends a console process, answered between commands as signals are on POSIX.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <utility>

#include "channel/input.h"

namespace channel {

namespace {

// What a process ended by Ctrl+C or Ctrl+Break exits with on Windows.
constexpr UINT kControlExitCode = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::atomic<bool> terminating{false};
HANDLE mainThread = nullptr;
// Set once the loop has seen the request and will not read again.
HANDLE requestSeen = nullptr;

// Runs on a thread of its own. The loop may be inside a read or about to enter one, so
// the read is cancelled until the loop says it has seen the request; the loop then
// releases everything and ends the process, so this never returns (a return would let
// the system end the process at once for some events).
BOOL WINAPI onControlEvent(DWORD) {
  terminating = true;
  while (WaitForSingleObject(requestSeen, 10) == WAIT_TIMEOUT) CancelSynchronousIo(mainThread);
  Sleep(INFINITE);
  return TRUE;
}

// A console delivers what is typed as UTF-16; the loop takes UTF-8. A high surrogate
// at the end of one read waits for the low one that begins the next.
wchar_t pendingHigh = 0;

// Ctrl+Z at the start of a console line ends the input, as the console's own programs
// take it.
constexpr wchar_t kConsoleEndOfInput = 0x1A;

// Reads what was typed as UTF-8, as ReadFile reads a pipe: TRUE with nothing read at
// the end of input, FALSE with ERROR_OPERATION_ABORTED when the read was interrupted.
BOOL readConsole(HANDLE console, char *buffer, size_t size, DWORD &got) {
  std::array<wchar_t, 4096> units;
  // Each unit is at most three bytes of UTF-8; a waiting high surrogate adds one unit.
  auto room = static_cast<DWORD>(std::min(size / 3, units.size()) - 1);
  for (;;) {
    size_t held = 0;
    if (pendingHigh != 0) units[held++] = std::exchange(pendingHigh, 0);
    DWORD read = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadConsoleW(console, units.data() + held, room, &read, nullptr)) return FALSE;
    // Ctrl+C ends a console read with nothing read; the control event follows.
    if (read == 0 && GetLastError() == ERROR_OPERATION_ABORTED) return FALSE;
    if (read == 0 || units[held] == kConsoleEndOfInput) {
      got = 0;
      return TRUE;
    }
    held += read;
    if (IS_HIGH_SURROGATE(units[held - 1])) pendingHigh = units[--held];
    if (held == 0) continue;
    got = static_cast<DWORD>(WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(held),
                                                 buffer, static_cast<int>(size), nullptr, nullptr));
    return TRUE;
  }
}

}  // namespace

void prepareOutput() {
  // Replies are bytes as they are: no CR before their LF. This C library has no line
  // buffering (it would buffer fully), so each reply is written through at once.
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void catchTermination() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  requestSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

size_t readInput(int fd, char *buffer, size_t size) {
  auto input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  bool console = GetConsoleMode(input, &mode) != 0;
  for (;;) {
    if (terminating) break;
    DWORD got = 0;
    BOOL ok = console ? readConsole(input, buffer, size, got)
                      : ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr);
    if (terminating) break;
    if (ok && got > 0) return got;
    // A read cancelled for another reason than our own request is read again.
    if (!ok && GetLastError() == ERROR_OPERATION_ABORTED) continue;
    return 0;  // the writer closed the pipe, the end of the file, or a broken handle
  }
  SetEvent(requestSeen);
  return 0;
}

bool terminationRequested() {
  if (terminating) SetEvent(requestSeen);
  return terminating;
}

void endByTermination() {
  std::fflush(stdout);
  ExitProcess(kControlExitCode);
}

}  // namespace channel
