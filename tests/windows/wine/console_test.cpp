// inputsynth.exe at a console: Wine gives a program on a terminal a console of its
// own, so its input goes through ReadConsoleW as what a user types does on Windows.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "process/replies.h"
#include "windows/wine/fixture.h"

namespace {

// A program on a pseudo-terminal of its own.
class Terminal {
 public:
  explicit Terminal(std::vector<std::string> argv) {
    // Raw, as a terminal emulator hands keys on: the console does its own line editing.
    termios raw{};
    cfmakeraw(&raw);
    pid_ = forkpty(&fd_, nullptr, &raw, nullptr);
    if (pid_ == 0) {
      std::vector<char *> args;
      for (auto &arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  void type(const std::string &keys) {
    if (::write(fd_, keys.data(), keys.size()) < 0) return;
  }
  // Whether the screen shows `text` within `seconds`.
  bool shows(const std::string &text, double seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (screen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0 || !readFor(static_cast<int>(left))) return false;
    }
    return true;
  }
  const std::string &screen() const { return screen_; }
  void signal(int number) { kill(pid_, number); }
  // The exit status, -1 when it did not exit normally, -2 when it had not exited
  // within `seconds` (it is killed then).
  int wait(double seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -2;
      }
      readFor(50);  // what it writes meanwhile must not fill the terminal
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Reads what the screen shows within `milliseconds`; false when the terminal closed.
  bool readFor(int milliseconds) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    screen_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string screen_;
};

}  // namespace

TEST_F(WineTest, ConsoleInputIsReadAsTypedAndItsCtrlCEventReleasesWhatIsHeld) {
  Terminal console(wine::desktop().command("inputsynth.exe"));
  ASSERT_TRUE(console.shows(testproc::kReady));
  console.type(R"({"t":"kd","k":56})"
               "\r");
  console.type(R"({"t":"txt","s":"Gé 😀 мир"})"
               "\r");
  console.type(R"({"t":"chk"})"
               "\r");
  ASSERT_TRUE(console.shows(testproc::kTrusted)) << console.screen();
  EXPECT_TRUE(sawInOrder({"key down 160 42 0 1", "char 71", "char 233", "char 32", "char 55357",
                          "char 56832", "char 32", "char 1084", "char 1080", "char 1088"}));
  EXPECT_EQ(held(), "held 160");
  // Wine turns SIGINT into the console's Ctrl+C event. (A Ctrl+C typed at Wine's console
  // ends the read only some of the time, and sends no control event.)
  console.signal(SIGINT);
  EXPECT_EQ(console.wait(), 0xC000013A & 0xff) << console.screen();
  EXPECT_EQ(held(), "held");
}
