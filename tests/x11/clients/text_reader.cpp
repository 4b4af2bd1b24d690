// An X client that reads typed text as toolkits do: each key press is looked up, with
// the keymap that Xlib holds at that moment, as soon as the event is read. It writes
// the text to the file named by its argument, says "ready" once its window has the
// focus, and at the end of its standard input says how many keymap changes it saw.
//
// With --behind MS it is a client that falls behind and reads ahead: before each
// event it handles, it reads all that the server has sent (Xlib then knows of every
// keymap change sent so far, and looks the earlier presses up with the newest keymap),
// and it handles each key press MS milliseconds late. It answers pings (_NET_WM_PING)
// as it handles them, in order with the presses, as GTK and Qt do.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The answer to a ping goes to the root window, as the window manager protocols say.
void answerPing(Display *display, const XClientMessageEvent &ping) {
  XEvent answer{};
  answer.xclient = ping;
  answer.xclient.window = DefaultRootWindow(display);
  XSendEvent(display, answer.xclient.window, False,
             SubstructureNotifyMask | SubstructureRedirectMask, &answer);
}

}  // namespace

int main(int argc, char **argv) {
  long behindMs = -1;
  if (argc == 4 && std::strcmp(argv[2], "--behind") == 0) {
    behindMs = std::strtol(argv[3], nullptr, 10);
  } else if (argc != 2) {
    return 2;
  }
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
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  if (behindMs >= 0) XSetWMProtocols(display, window, &ping, 1);
  XMapRaised(display, window);
  XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
  XIC ic = im == nullptr ? nullptr
                         : XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                     XNClientWindow, window, XNFocusWindow, window, nullptr);
  // Until the window is mapped: by the window manager, where one runs, else by the
  // server at once. A ping on the way is answered. Where that takes long, standard
  // error says what the server has of the window, once.
  auto asked = std::chrono::steady_clock::now();
  bool told = false;
  for (bool mapped = false; !mapped;) {
    while (!mapped && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      mapped = event.type == MapNotify;
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping) {
        answerPing(display, event.xclient);
      }
    }
    if (mapped) break;
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    poll(&wait, 1, 1000);
    if (!told && std::chrono::steady_clock::now() - asked > std::chrono::seconds(5)) {
      told = true;
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, window, &attributes);
      std::fprintf(stderr, "text_reader: no MapNotify 5 s after mapping; map state %d\n",
                   attributes.map_state);
    }
  }
  // Toolkits read the keymap as they start, and then follow its changes.
  XKeysymToKeycode(display, XK_a);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  if (told) std::fprintf(stderr, "text_reader: mapped and focused\n");
  std::printf("ready\n");
  std::fflush(stdout);

  long mappings = 0;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      if (behindMs >= 0) XEventsQueued(display, QueuedAfterReading);
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping) {
        answerPing(display, event.xclient);
        XFlush(display);
      } else if (event.type == MappingNotify) {
        if (event.xmapping.request == MappingKeyboard) ++mappings;
        XRefreshKeyboardMapping(&event.xmapping);
      } else if (event.type == KeyPress) {
        if (behindMs > 0) usleep(static_cast<useconds_t>(behindMs * 1000));
        if (behindMs >= 0) XEventsQueued(display, QueuedAfterReading);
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
