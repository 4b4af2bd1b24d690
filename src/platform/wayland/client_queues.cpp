// The compositor's connections read from the kernel's socket diagnostics: every
// connected Unix socket with its peer, its name and its memory. The compositor's ends
// carry the name of its listening socket; each one's peer is a client's end.
#include "platform/wayland/client_queues.h"

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform::wayland {

namespace {

constexpr uint32_t kEstablished = 1;  // the kernel's TCP_ESTABLISHED, which Unix sockets share

struct Socket {
  std::string name;
  uint32_t peer = 0;
  uint32_t writing = 0;  // bytes of its sends that its peer has not read, as charged
  uint32_t sendBuffer = 0;
};

using Sockets = std::unordered_map<uint32_t, Socket>;

void readSocket(const nlmsghdr *message, Sockets &sockets) {
  const auto *diag = static_cast<const unix_diag_msg *>(NLMSG_DATA(message));
  Socket socket;
  int length = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *diag));
  for (auto *attribute = reinterpret_cast<const rtattr *>(diag + 1); RTA_OK(attribute, length);
       attribute = RTA_NEXT(attribute, length)) {
    const void *data = RTA_DATA(attribute);
    size_t size = RTA_PAYLOAD(attribute);
    if (attribute->rta_type == UNIX_DIAG_NAME) {
      socket.name.assign(static_cast<const char *>(data), size);
    } else if (attribute->rta_type == UNIX_DIAG_PEER && size >= sizeof(uint32_t)) {
      std::memcpy(&socket.peer, data, sizeof socket.peer);
    } else if (attribute->rta_type == UNIX_DIAG_MEMINFO &&
               size >= sizeof(uint32_t) * (SK_MEMINFO_SNDBUF + 1)) {
      const auto *memory = static_cast<const uint32_t *>(data);
      socket.writing = memory[SK_MEMINFO_WMEM_ALLOC];
      socket.sendBuffer = memory[SK_MEMINFO_SNDBUF];
    }
  }
  sockets[diag->udiag_ino] = std::move(socket);
}

// Every connected Unix socket that the kernel shows us; false when it would not tell.
bool dump(int diagnostics, Sockets &sockets) {
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = 1U << kEstablished;
  ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_MEMINFO;
  if (send(diagnostics, &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) return false;
  alignas(nlmsghdr) static thread_local char buffer[32768];
  for (;;) {
    ssize_t got = recv(diagnostics, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    int length = static_cast<int>(got);
    for (auto *message = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      if (message->nlmsg_type == NLMSG_DONE) return true;
      if (message->nlmsg_type == NLMSG_ERROR) return false;
      if (message->nlmsg_type == SOCK_DIAG_BY_FAMILY) readSocket(message, sockets);
    }
  }
}

// The inodes of the sockets that the process has open, as its /proc folder lists them
// (readable by its own user); none when it cannot be read.
std::unordered_set<uint32_t> socketsOf(int pid) {
  std::unordered_set<uint32_t> inodes;
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR *listing = opendir(folder.c_str());
  if (listing == nullptr) return inodes;
  char target[64];
  while (const dirent *entry = readdir(listing)) {
    std::string path = folder + "/" + entry->d_name;
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    constexpr std::string_view kSocket = "socket:[";
    std::string_view link(target, static_cast<size_t>(length));
    if (link.substr(0, kSocket.size()) != kSocket) continue;
    char *end = nullptr;
    unsigned long inode = std::strtoul(target + kSocket.size(), &end, 10);
    if (end != nullptr && *end == ']') inodes.insert(static_cast<uint32_t>(inode));
  }
  closedir(listing);
  return inodes;
}

// The share of a send buffer in use, in 1/1024.
uint32_t share(const Socket &socket) {
  if (socket.sendBuffer == 0) return 0;
  return static_cast<uint32_t>(uint64_t{socket.writing} * 1024 / socket.sendBuffer);
}

}  // namespace

bool watchClients(ClientQueues &queues, int connection) {
  stopWatching(queues);
  struct stat status {};
  if (fstat(connection, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  queues.diagnostics = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (queues.diagnostics < 0) return false;
  Sockets sockets;
  auto inode = static_cast<uint32_t>(status.st_ino);
  auto ours = dump(queues.diagnostics, sockets) ? sockets.find(inode) : sockets.end();
  if (ours == sockets.end() || sockets.count(ours->second.peer) == 0 ||
      sockets[ours->second.peer].name.empty()) {
    // A connection handed to us (WAYLAND_SOCKET) has no name to find the others by.
    stopWatching(queues);
    return false;
  }
  queues.compositorEnd = ours->second.peer;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
    queues.compositorPid = peer.pid;
  }
  return true;
}

void stopWatching(ClientQueues &queues) {
  if (queues.diagnostics >= 0) close(queues.diagnostics);
  queues = ClientQueues{};
}

bool readFills(ClientQueues &queues, std::vector<ClientFill> &fills) {
  fills.clear();
  if (queues.diagnostics < 0) return false;
  Sockets sockets;
  auto compositor =
      dump(queues.diagnostics, sockets) ? sockets.find(queues.compositorEnd) : sockets.end();
  if (compositor == sockets.end()) {
    stopWatching(queues);
    return false;
  }
  const std::string &name = compositor->second.name;
  std::unordered_set<uint32_t> itsOwn;
  if (queues.compositorPid > 0) itsOwn = socketsOf(queues.compositorPid);
  for (const auto &[inode, end] : sockets) {
    if (inode == queues.compositorEnd || end.peer == 0) continue;
    if (end.name != name && itsOwn.count(inode) == 0) continue;
    auto client = sockets.find(end.peer);
    uint32_t fill = share(end);
    if (client != sockets.end()) fill = std::max(fill, share(client->second));
    fills.push_back({end.peer, fill});
  }
  return true;
}

}  // namespace platform::wayland
