// An X client that reads typed text as toolkits do: each key press is looked up, with
// the keymap that Xlib holds at that moment, as soon as the event is read. It writes
// the text to the file named by its argument, says "ready" once its window has the
// focus, and at the end of its standard input says how many keymap changes it saw.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::setlocale(LC_ALL, "C.UTF-8");
  XSetLocaleModifiers("@im=none");
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  std::FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  int screen = DefaultScreen(display);
  Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                          DisplayHeight(display, screen), 0, 0, 0);
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapRaised(display, window);
  XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
  XIC ic = im == nullptr ? nullptr
                         : XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                     XNClientWindow, window, XNFocusWindow, window, nullptr);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  // Toolkits read the keymap as they start, and then follow its changes.
  XKeysymToKeycode(display, XK_a);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  long mappings = 0;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MappingNotify) {
        if (event.xmapping.request == MappingKeyboard) ++mappings;
        XRefreshKeyboardMapping(&event.xmapping);
      } else if (event.type == KeyPress) {
        char buffer[64];
        KeySym keysym = 0;
        Status status = 0;
        int length =
            ic != nullptr
                ? Xutf8LookupString(ic, &event.xkey, buffer, sizeof buffer, &keysym, &status)
                : XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
        if (length > 0) std::fwrite(buffer, 1, static_cast<size_t>(length), out);
      }
    }
    std::fflush(out);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents != 0) {
      char byte;
      if (read(STDIN_FILENO, &byte, 1) <= 0) break;
    }
  }
  std::printf("mappings %ld\n", mappings);
  std::fclose(out);
  XCloseDisplay(display);
  return 0;
}
