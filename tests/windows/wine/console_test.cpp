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
      wait();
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
      if (left <= 0) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      screen_.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  void signal(int number) { kill(pid_, number); }
  // The exit status, or -1 when it did not exit normally.
  const std::string &screen() const { return screen_; }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string screen_;
};

}  // namespace

TEST_F(WineTest, ConsoleInputIsReadAsTypedAndCtrlCReleasesWhatIsHeld) {
  Terminal console(wine::desktop().command("inputsynth.exe"));
  ASSERT_TRUE(console.shows(R"({"t":"ready","accessibility":true})"));
  console.type(R"({"t":"kd","k":56})"
               "\r");
  console.type(R"({"t":"txt","s":"Gé 😀 мир"})"
               "\r");
  console.type(R"({"t":"chk"})"
               "\r");
  ASSERT_TRUE(console.shows(R"({"t":"status","accessibility":true})")) << console.screen();
  EXPECT_TRUE(sawInOrder({"key down 160 42 0 1", "char 71", "char 233", "char 32", "char 55357",
                          "char 56832", "char 32", "char 1084", "char 1080", "char 1088"}));
  // Ctrl+C typed at the console. Windows follows its end of the read with the control
  // event (exit code STATUS_CONTROL_C_EXIT); Wine's console sends none, and the input
  // ends there (exit code 0). Either way nothing stays held.
  console.type("\x03");
  EXPECT_TRUE(sawInOrder({"key up 160 42 0 1"}));
  int status = console.wait();
  EXPECT_TRUE(status == 0 || status == (0xC000013A & 0xff)) << status;
}
