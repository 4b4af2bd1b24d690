// How full the compositor's connections to its other clients are, as the kernel counts
// them: what the compositor wrote that a client has not read, and what a client wrote
// that the compositor has not read. A Wayland server drops a client whose socket is
// full, so keys go out only while every connection has room.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::wayland {

struct ClientQueues {
  int diagnostics = -1;        // the kernel's socket diagnostics (netlink), or -1: not watched
  uint32_t compositorEnd = 0;  // the inode of the compositor's end of our connection
  // The compositor's process, whose open sockets are its connections also where they
  // have no name (Xwayland's, made as a pair); 0 where it is not known.
  int compositorPid = 0;
};

// One of the compositor's connections: the larger share of its two sockets' send
// buffers in use, in 1/1024.
struct ClientFill {
  uint32_t client;  // the inode of the client's end
  uint32_t fill;
};

// Starts watching the connections of the compositor that `connection` (our socket to
// it) reaches; false where the kernel does not tell (no socket diagnostics, or a
// compositor outside our network namespace), and then nothing is watched.
bool watchClients(ClientQueues &queues, int connection);
void stopWatching(ClientQueues &queues);

// The connections of every other client of the compositor, as they are now; false
// when they cannot be read (watching stops).
bool readFills(ClientQueues &queues, std::vector<ClientFill> &fills);

}  // namespace platform::wayland
