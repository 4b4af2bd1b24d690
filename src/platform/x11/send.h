// Writing what Xlib holds for the server without reading what came back.
#pragma once

struct _XDisplay;

namespace platform::x11 {

// Writes the requests that Xlib buffered to the server. Unlike XFlush it does not
// then look for events and errors, two system calls per event that find nothing:
// nothing of ours waits for them. They are read at the next round trip.
void sendBuffered(_XDisplay *display);

}  // namespace platform::x11
