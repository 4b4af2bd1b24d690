// The requests that an X server refused: recorded for the connection they came on, so
// that code which must know can ask, and named in one line with --log.
#pragma once

#include "diagnostics/notes.h"

struct _XDisplay;

namespace platform::x11 {

// Sets Xlib's handlers for the process: a refused request neither ends the program nor
// writes anything unless --log asks, and a broken connection is left to its own exit
// handler. Refusals on a connection that is not watched pass unseen.
void handleErrorsQuietly();

// Records the refusals on this connection from now on, until it is unwatched (before
// it closes); those not expected are noted to `notes` (null: none).
void watchRefusals(_XDisplay *display, diagnostics::Notes *notes);
void unwatchRefusals(_XDisplay *display);

// Whether the server refused a request of this connection sent at or after `serial`
// (NextRequest before the request), as far as what it sent has been read: after a
// round trip the answer is final.
bool refusedSince(_XDisplay *display, unsigned long serial);

// While it lives, the requests sent on the connection ask something that a refusal
// answers (whether a window is still there): they are recorded, but no line names them.
class RefusalExpected {
 public:
  explicit RefusalExpected(_XDisplay *display);
  ~RefusalExpected();
  RefusalExpected(const RefusalExpected &) = delete;
  RefusalExpected &operator=(const RefusalExpected &) = delete;

 private:
  _XDisplay *display_;
  unsigned long first_;
};

}  // namespace platform::x11
