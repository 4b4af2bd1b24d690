// The compositor's connections as the kernel counts them, with a stand-in compositor:
// a child process that listens on a socket, accepts its clients and holds one end of
// a socket pair (as sway holds Xwayland's), and reads nothing.
#include "platform/wayland/client_queues.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::wayland::ClientFill;
using platform::wayland::ClientQueues;

sockaddr_un abstractAddress(const std::string &name, socklen_t &length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

uint32_t inodeOf(int fd) {
  struct stat status {};
  fstat(fd, &status);
  return static_cast<uint32_t>(status.st_ino);
}

uint32_t fillOf(const std::vector<ClientFill> &fills, uint32_t client) {
  for (const ClientFill &fill : fills) {
    if (fill.client == client) return fill.fill;
  }
  return UINT32_MAX;
}

class StandInCompositor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "inputsynth-client-queues-" + std::to_string(getpid());
    int pair[2], ready[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(pipe(ready), 0);
    compositor_ = fork();
    ASSERT_GE(compositor_, 0);
    if (compositor_ == 0) {
      // The compositor: listens, takes two clients, keeps its end of the pair.
      close(pair[1]);
      close(ready[0]);
      socklen_t length = 0;
      sockaddr_un address = abstractAddress(name, length);
      int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      if (bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
          listen(listener, 4) != 0) {
        _exit(1);
      }
      if (write(ready[1], "r", 1) != 1) _exit(1);
      std::vector<int> accepted;
      for (int i = 0; i < 2; ++i) accepted.push_back(accept(listener, nullptr, nullptr));
      if (write(ready[1], "a", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(pair[0]);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    pairEnd_ = pair[1];
    socklen_t length = 0;
    sockaddr_un address = abstractAddress(name, length);
    for (int *client : {&ours_, &other_}) {
      *client = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_EQ(connect(*client, reinterpret_cast<sockaddr *>(&address), length), 0);
    }
    // Both accepted: the compositor holds their ends.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
  }

  void TearDown() override {
    for (int fd : {ours_, other_, pairEnd_}) {
      if (fd >= 0) close(fd);
    }
    if (compositor_ > 0) {
      kill(compositor_, SIGKILL);
      waitpid(compositor_, nullptr, 0);
    }
  }

  // Writes `bytes` that the compositor does not read.
  static void unread(int fd, size_t bytes) {
    std::string data(bytes, 'x');
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }

  pid_t compositor_ = -1;
  int ours_ = -1, other_ = -1, pairEnd_ = -1;
};

TEST_F(StandInCompositor, EveryOtherConnectionShowsWhatItsPeerHasNotRead) {
  ClientQueues queues;
  ASSERT_TRUE(platform::wayland::watchClients(queues, ours_)) << "no socket diagnostics here";
  std::vector<ClientFill> fills;
  ASSERT_TRUE(platform::wayland::readFills(queues, fills));
  // The other client by the socket's name, the pair's end by the compositor's own
  // sockets; our own connection is left out.
  EXPECT_EQ(fills.size(), 2u);
  EXPECT_EQ(fillOf(fills, inodeOf(other_)), 0u);
  EXPECT_EQ(fillOf(fills, inodeOf(pairEnd_)), 0u);
  EXPECT_EQ(fillOf(fills, inodeOf(ours_)), UINT32_MAX);

  // 40 KB unread of a 208 KB buffer: some 200/1024, the kernel's overhead on top.
  unread(other_, 40000);
  unread(ours_, 40000);
  ASSERT_TRUE(platform::wayland::readFills(queues, fills));
  EXPECT_GE(fillOf(fills, inodeOf(other_)), 40000u * 1024 / 212992);
  EXPECT_LT(fillOf(fills, inodeOf(other_)), 1024u);
  EXPECT_EQ(fillOf(fills, inodeOf(pairEnd_)), 0u);
  unread(pairEnd_, 40000);
  ASSERT_TRUE(platform::wayland::readFills(queues, fills));
  EXPECT_GE(fillOf(fills, inodeOf(pairEnd_)), 40000u * 1024 / 212992);
  platform::wayland::stopWatching(queues);
}

TEST(ClientQueues, AConnectionWithoutANameIsNotWatched) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ClientQueues queues;
  EXPECT_FALSE(platform::wayland::watchClients(queues, pair[0]));
  std::vector<ClientFill> fills;
  EXPECT_FALSE(platform::wayland::readFills(queues, fills));
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
