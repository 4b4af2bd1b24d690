// The lines of the Windows test helpers: one written on standard output for each
// thing seen, at once, since the tests read them as they come; and on standard input
// one query a line, handed to the window thread as a message.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

inline void logLine(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct QueryReader {
  DWORD thread;
  const char *query;
  UINT message;
};

inline DWORD WINAPI readQueryLines(void *data) {
  const auto &reader = *static_cast<const QueryReader *>(data);
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, reader.query, std::strlen(reader.query)) == 0)
      PostThreadMessageW(reader.thread, reader.message, 0, 0);
  }
  PostThreadMessageW(reader.thread, WM_QUIT, 0, 0);
  return 0;
}

// From now on each line of standard input that starts with `query` posts `message` to
// the calling thread, and the end of standard input posts WM_QUIT. The thread's
// message queue must exist already, or the first messages are lost.
inline void readQueries(const char *query, UINT message) {
  static QueryReader reader;
  reader = {GetCurrentThreadId(), query, message};
  CreateThread(nullptr, 0, readQueryLines, &reader, 0, nullptr);
}
