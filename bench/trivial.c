/* The start-up reference: a process that writes one line and exits. */
#include <stdio.h>

int main(void) {
  puts("{\"t\":\"ready\",\"accessibility\":true}");
  return 0;
}
