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
#include <cstring>
#include <string>
#include <utility>

#include "channel/diagnostics.h"
#include "channel/input.h"
#include "platform/stopping.h"

namespace channel {

namespace {

// What a process ended by Ctrl+C or Ctrl+Break exits with on Windows.
constexpr UINT kControlExitCode = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// How long a console's Ctrl+C may take to arrive as a control event after it ended a read.
constexpr DWORD kControlEventGrace = 250;  // milliseconds

// How long the system lets a process take over the closing of its console.
constexpr DWORD kCloseTimeout = 5000;  // milliseconds

HANDLE controlEvent = nullptr;   // set with `platform::stopping`, for the loop's wait
HANDLE releasedEvent = nullptr;  // set when everything held has been released

// The time limit of the end: a thread that waits for the limit's event to be set
// again, or for the process to end, at most the limit; then leaves the desktop behind.
HANDLE limitChanged = nullptr;
std::atomic<DWORD> limitMs{0};  // 0: none armed
std::string stopLimitLine;
std::string endLimitLine;

DWORD WINAPI watchTheLimit(void *) {
  for (;;) {
    DWORD ms = limitMs;
    if (WaitForSingleObject(limitChanged, ms == 0 ? INFINITE : ms) == WAIT_OBJECT_0) continue;
    if (limitMs != ms) continue;
    bool stopped = platform::stopping;
    if (logging) {
      const std::string &line = stopped ? stopLimitLine : endLimitLine;
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    }
    ExitProcess(stopped ? kControlExitCode : static_cast<UINT>(kDesktopSilentStatus));
  }
}

void arm(std::chrono::milliseconds limit) {
  limitMs = static_cast<DWORD>(limit.count());
  SetEvent(limitChanged);
}

// The Windows desktop makes no wait of its own: the limit has nothing to hold.
class NothingToHold final : public platform::WaitPolicy {
 public:
  void deliberateWait(bool) override {}
};

NothingToHold nothingToHold;

std::string limitLine(const char *phase, std::chrono::milliseconds limit) {
  return std::string(logProgram) + ": " + phase + ": the desktop did not answer within " +
         std::to_string(limit.count()) + " ms; exiting without it\n";
}

// Runs on a thread of its own while the loop may be anywhere: the loop sees the request
// at its next wait, releases everything and ends the process. This returns only once
// that release is done (a return lets the system end the process at once for some
// events), or when the system would end the process anyway; it must return then, as
// the console may wait for it while the process exits.
BOOL WINAPI onControlEvent(DWORD) {
  // The second request: the controller will not wait for the release.
  if (platform::stopping.exchange(true)) ExitProcess(kControlExitCode);
  arm(kStopLimit);
  SetEvent(controlEvent);
  WaitForSingleObject(releasedEvent, kCloseTimeout);
  return TRUE;
}

// A console delivers what is typed as UTF-16; the loop takes UTF-8. A high surrogate
// at the end of one read waits for the low one that begins the next.
wchar_t pendingHigh = 0;

// Ctrl+Z at the start of a console line ends the input, as the console's own programs
// take it.
constexpr wchar_t kConsoleEndOfInput = 0x1A;

// Reads what was typed as UTF-8, as ReadFile reads a pipe: TRUE with nothing read at
// the end of input (Ctrl+Z), FALSE with ERROR_OPERATION_ABORTED when Ctrl+C ended it.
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
    if (read == 0) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return FALSE;
    }
    if (units[held] == kConsoleEndOfInput) {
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

// A read of standard input cannot be waited for together with an event, nor be
// interrupted everywhere (CancelSynchronousIo does not reach a pipe read under Wine), so
// a thread of its own does the reads, one at a time when the loop asks for one.
struct Reader {
  HANDLE input = nullptr;
  bool console = false;
  HANDLE wanted = nullptr;  // the loop wants the next bytes
  HANDLE filled = nullptr;  // the read is done: ok, got, error and bytes are set
  BOOL ok = FALSE;
  DWORD got = 0;
  DWORD error = 0;
  size_t limit = 0;  // at most this many bytes: what the loop has room for
  std::array<char, 64 * 1024> bytes{};
};

Reader reader;

DWORD WINAPI readForTheLoop(void *) {
  for (;;) {
    WaitForSingleObject(reader.wanted, INFINITE);
    reader.got = 0;
    reader.ok = reader.console
                    ? readConsole(reader.input, reader.bytes.data(), reader.limit, reader.got)
                    : ReadFile(reader.input, reader.bytes.data(),
                               static_cast<DWORD>(reader.bytes.size()), &reader.got, nullptr);
    reader.error = reader.ok ? ERROR_SUCCESS : GetLastError();
    SetEvent(reader.filled);
  }
}

void startReader(int fd) {
  reader.input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  reader.console = GetConsoleMode(reader.input, &mode) != 0;
  reader.wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  reader.filled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CreateThread(nullptr, 0, readForTheLoop, nullptr, 0, nullptr);
}

}  // namespace

void prepareProcess() {
  // A standard handle that the process was started without reads or writes the null
  // device, as a closed descriptor does on POSIX. (A broken pipe ends no process here.)
  auto missing = [](DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  if (missing(STD_INPUT_HANDLE)) static_cast<void>(std::freopen("NUL", "rb", stdin));
  if (missing(STD_OUTPUT_HANDLE)) static_cast<void>(std::freopen("NUL", "wb", stdout));
  if (missing(STD_ERROR_HANDLE)) static_cast<void>(std::freopen("NUL", "wb", stderr));
}

void prepareOutput() {
  // Replies are bytes as they are: no CR before their LF. This C library has no line
  // buffering (it would buffer fully), so each reply is written through at once.
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void catchTermination() {
  stopLimitLine = limitLine("stop", kStopLimit);
  endLimitLine = limitLine("final release", kEndLimit);
  limitChanged = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CreateThread(nullptr, 0, watchTheLimit, nullptr, 0, nullptr);
  controlEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  releasedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

size_t readInput(int fd, char *buffer, size_t size) {
  if (reader.filled == nullptr) startReader(fd);
  if (platform::stopping) return 0;
  reader.limit = std::min(size, reader.bytes.size());
  SetEvent(reader.wanted);
  std::array<HANDLE, 2> events{reader.filled, controlEvent};
  DWORD woken = WaitForMultipleObjects(2, events.data(), FALSE, INFINITE);
  if (woken != WAIT_OBJECT_0) return 0;  // the request, or a wait that failed
  if (reader.ok && reader.got > 0) {
    std::memcpy(buffer, reader.bytes.data(), reader.got);
    return reader.got;
  }
  // Ctrl+C at a console ends its read with nothing read, and the control event
  // follows; where none does (Wine's console), Ctrl+C ends the input all the same.
  if (!reader.ok && reader.error == ERROR_OPERATION_ABORTED) {
    WaitForSingleObject(controlEvent, kControlEventGrace);
  }
  return 0;  // the writer closed the pipe, the end of the file, or a broken handle
}

bool terminationRequested() { return platform::stopping; }

void limitTheEnd() {
  // A stop request's own limit, shorter, stays.
  DWORD none = 0;
  if (!platform::stopping &&
      limitMs.compare_exchange_strong(none, static_cast<DWORD>(kEndLimit.count()))) {
    SetEvent(limitChanged);
  }
}

platform::WaitPolicy &waitPolicy() { return nothingToHold; }

void endByTermination() {
  std::fflush(stdout);
  SetEvent(releasedEvent);
  ExitProcess(kControlExitCode);
}

}  // namespace channel
