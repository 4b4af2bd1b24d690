// The text window started with the system's interpreter, which has the toolkits'
// bindings, in KWin's session only.
#include "text_client.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../process/server.h"

namespace kdetest {

namespace {

constexpr auto kReadyLimit = std::chrono::seconds(20);

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TextClient::TextClient(const Kwin &kwin, const std::string &toolkit, bool x11) {
  static int count = 0;
  out_ = kwin.folder() + "/" + toolkit + "-" + std::to_string(++count) + ".txt";
  std::vector<std::string> env = kwin.clientEnvironment();
  if (!x11) {
    env.push_back(toolkit == "gtk" ? "GDK_BACKEND=wayland" : "QT_QPA_PLATFORM=wayland");
  } else {
    env.push_back(toolkit == "gtk" ? "GDK_BACKEND=x11" : "QT_QPA_PLATFORM=xcb");
    env.push_back("DISPLAY=" + kwin.xDisplay());
  }
  pid_ = testproc::spawnLogged(
      {"/usr/bin/python3", INPUTSYNTH_TEXT_WINDOW, "--toolkit", toolkit, "--out", out_}, env,
      out_ + ".log");
  if (pid_ <= 0) return;
  auto limit = std::chrono::steady_clock::now() + kReadyLimit;
  while (std::chrono::steady_clock::now() < limit && running()) {
    if (std::filesystem::exists(out_ + ".ready")) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TextClient::~TextClient() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool TextClient::running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

std::string TextClient::textOnce(const std::string &expected, double seconds) const {
  auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string text = contents(out_);
  while (text != expected && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = contents(out_);
  }
  return text;
}

}  // namespace kdetest
