/* The floor of the Windows benchmark: the same actions as the benchmark's command
   stream, each one SendInput call of a minimal C program, with no protocol at all.
   Usage: sendinput-floor ACTIONS CHARACTERS; prints the seconds each part took. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static double seconds(void) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

int main(int argc, char **argv) {
  long actions = argc > 1 ? atol(argv[1]) : 10000;
  long characters = argc > 2 ? atol(argv[2]) : 10000;
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  double start = seconds();
  for (long i = 0; i < actions; ++i) {
    INPUT input = {0};
    input.type = INPUT_MOUSE;
    input.mi.dx = (LONG)(((i % (width - 1)) * 65536 + 32768) / width);
    input.mi.dy = (LONG)((((i * 7) % (height - 1)) * 65536 + 32768) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    SendInput(1, &input, sizeof input);
  }
  double moved = seconds();
  /* Text as the benchmark types it: one call per character, a press and a release. */
  for (long i = 0; i < characters; ++i) {
    INPUT pair[2] = {{0}, {0}};
    pair[0].type = pair[1].type = INPUT_KEYBOARD;
    pair[0].ki.wScan = pair[1].ki.wScan = (WORD)(0x430 + i % 32);
    pair[0].ki.dwFlags = KEYEVENTF_UNICODE;
    pair[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, pair, sizeof pair[0]);
  }
  double typed = seconds();
  printf("moves %ld %.6f\ncharacters %ld %.6f\n", actions, moved - start, characters, typed - moved);
  return 0;
}
