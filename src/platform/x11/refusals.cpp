// The error handler of the process: each refusal recorded for its connection, and named
// with --log by the request that it refused. Xlib's own header stays here, as its
// macros (min, max, Data) must not reach other code.
#include "platform/x11/refusals.h"

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics/notes.h"

// X's headers last: their macros (min, max, Data) must not reach ours.
#include <X11/Xlibint.h>

namespace platform::x11 {

namespace {

// The end of a span whose requests are still being sent.
constexpr unsigned long kStillSending = ~0UL;

// Requests from `first` up to `end` (excluded) whose refusal is expected.
struct Span {
  unsigned long first;
  unsigned long end;
};

struct Watched {
  Display *display;
  diagnostics::Notes *notes;
  bool refused = false;
  unsigned long lastRefused = 0;  // the serial of the latest refused request
  std::vector<Span> expected;
};

// The connections of this process whose refusals are recorded: one or two. Never
// destroyed: a desktop kept in a static unwatches its connection as the process exits,
// which may be after the statics made later than it are gone.
std::vector<Watched> &watched() {
  static auto *connections = new std::vector<Watched>;
  return *connections;
}

Watched *find(const Display *display) {
  for (Watched &connection : watched()) {
    if (connection.display == display) return &connection;
  }
  return nullptr;
}

// The extension that the request's major code belongs to, as Xlib learned it when the
// extension was first used; none for a core request.
const char *extensionOf(Display *display, int majorCode) {
  for (_XExtension *extension = display->ext_procs; extension != nullptr;
       extension = extension->next) {
    if (extension->codes.major_opcode == majorCode) return extension->name;
  }
  return nullptr;
}

// The request by the name that Xlib's error database gives it, else by its numbers.
std::string requestName(Display *display, const XErrorEvent &error) {
  std::string key = std::to_string(error.request_code);
  constexpr int kLastCoreRequest = 127;
  if (error.request_code > kLastCoreRequest) {
    const char *extension = extensionOf(display, error.request_code);
    key = (extension != nullptr ? std::string(extension) : key) + "." +
          std::to_string(error.minor_code);
  }
  char name[128] = "";
  XGetErrorDatabaseText(display, "XRequest", key.c_str(), "", name, sizeof name);
  return *name != '\0' ? std::string(name) : "request " + key;
}

int recordRefusal(Display *display, XErrorEvent *error) {
  Watched *connection = find(display);
  if (connection == nullptr) return 0;
  connection->refused = true;
  if (error->serial > connection->lastRefused) connection->lastRefused = error->serial;
  bool expected = std::any_of(
      connection->expected.begin(), connection->expected.end(),
      [&](const Span &span) { return error->serial >= span.first && error->serial < span.end; });
  if (expected) return 0;
  char why[256] = "";
  XGetErrorText(display, error->error_code, why, sizeof why);
  diagnostics::noteDesktop(connection->notes,
                           requestName(display, *error) + " refused by the X server: " + why);
  return 0;
}

int quietIOError(Display *) { return 0; }

}  // namespace

void handleErrorsQuietly() {
  XSetErrorHandler(recordRefusal);
  XSetIOErrorHandler(quietIOError);
}

void watchRefusals(Display *display, diagnostics::Notes *notes) {
  if (find(display) == nullptr) watched().push_back(Watched{display, notes, false, 0, {}});
}

void unwatchRefusals(Display *display) {
  std::erase_if(watched(),
                [&](const Watched &connection) { return connection.display == display; });
}

bool refusedSince(Display *display, unsigned long serial) {
  const Watched *connection = find(display);
  return connection != nullptr && connection->refused && connection->lastRefused >= serial;
}

RefusalExpected::RefusalExpected(Display *display)
    : display_(display), first_(NextRequest(display)) {
  if (Watched *connection = find(display)) {
    connection->expected.push_back(Span{first_, kStillSending});
  }
}

RefusalExpected::~RefusalExpected() {
  Watched *connection = find(display_);
  if (connection == nullptr) return;
  unsigned long end = NextRequest(display_);
  for (Span &span : connection->expected) {
    if (span.first == first_ && span.end == kStillSending) {
      span.end = end;
      break;
    }
  }
  // Once the server's answers to a span's requests have been read, it can match no more.
  unsigned long read = LastKnownRequestProcessed(display_);
  std::erase_if(connection->expected, [&](const Span &span) { return span.end <= read + 1; });
}

}  // namespace platform::x11
