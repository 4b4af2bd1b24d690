// The clients started with an argument vector; a terminal's shell in raw mode (no
// echo, no line editing, a carriage return kept as it came) so that its file holds
// exactly the bytes that the terminal wrote for the keys. Paths reach the shell only
// as its positional parameters.
#include "terminal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "../process/server.h"

namespace wltest {

namespace {

constexpr auto kFocusLimit = std::chrono::seconds(30);
constexpr const char *kTerminalClass = "inputsynth-terminal";
// Reads `$2` bytes into `$3` once `$1` says that it reads.
constexpr const char *kRawShell = "stty raw -echo && : > \"$1\" && head -c \"$2\" > \"$3\"";

bool ended(int &pid) {
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
  return pid <= 0;
}

class Terminal : public TextClient {
 public:
  Terminal(const Sway &sway, ClientKind kind, size_t bytes) {
    output_ = sway.runtimeDir() + "/typed";
    std::string ready = sway.runtimeDir() + "/terminal-ready";
    std::vector<std::string> shell{"sh",   "-c", kRawShell, "sh", ready, std::to_string(bytes),
                                   output_};
    std::vector<std::string> argv, env{"LANG=C.UTF-8", "TERM=xterm"};
    std::string criteria;
    if (kind == ClientKind::foot) {
      argv = {"foot", "--app-id", kTerminalClass, "--"};
      env.push_back("WAYLAND_DISPLAY=" + sway.socket());
      criteria = std::string("[app_id=\"") + kTerminalClass + "\"]";
    } else {
      argv = sway.asItsUser();
      argv.insert(argv.end(), {"xterm", "-class", kTerminalClass, "-u8", "-e"});
      env.push_back("DISPLAY=" + sway.xDisplay());
      criteria = std::string("[class=\"") + kTerminalClass + "\"]";
    }
    argv.insert(argv.end(), shell.begin(), shell.end());
    start(sway, argv, env, criteria, ready);
  }

  // The terminal ends when its shell has read every byte.
  std::string typed(const std::string &, double seconds) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ended(pid_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return contents();
  }
};

// How long a toolkit's text stays as it is before it counts as all that will come.
constexpr auto kQuiet = std::chrono::seconds(3);

class ToolkitWindow : public TextClient {
 public:
  ToolkitWindow(const Sway &sway, ClientKind kind) {
    output_ = sway.runtimeDir() + "/text";
    bool qt = kind == ClientKind::qt || kind == ClientKind::qtX11;
    std::string toolkit = qt ? "qt" : "gtk";
    std::vector<std::string> argv, env{"LANG=C.UTF-8"};
    if (kind == ClientKind::gtkX11 || kind == ClientKind::qtX11) {
      argv = sway.asItsUser();
      env.insert(env.end(),
                 {"DISPLAY=" + sway.xDisplay(), "GDK_BACKEND=x11", "QT_QPA_PLATFORM=xcb"});
    } else {
      env.insert(env.end(), {"WAYLAND_DISPLAY=" + sway.socket(), "GDK_BACKEND=wayland",
                             "QT_QPA_PLATFORM=wayland"});
    }
    argv.insert(argv.end(), {INPUTSYNTH_TEXT_WINDOW, "--toolkit", toolkit, "--out", output_});
    start(sway, argv, env, "[title=\"text_window " + toolkit + "\"]", output_ + ".ready");
  }

  std::string typed(const std::string &expected, double seconds) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string text = contents();
    auto changed = std::chrono::steady_clock::now();
    while (text != expected && !ended(pid_)) {
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline || (!text.empty() && now - changed >= kQuiet)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::string latest = contents();
      if (latest != text) {
        text = latest;
        changed = std::chrono::steady_clock::now();
      }
    }
    return text;
  }
};

}  // namespace

const char *clientName(ClientKind kind) {
  switch (kind) {
    case ClientKind::foot:
      return "foot";
    case ClientKind::xterm:
      return "xterm under Xwayland";
    case ClientKind::gtk:
      return "GTK3";
    case ClientKind::qt:
      return "Qt5";
    case ClientKind::gtkX11:
      return "GTK3 under Xwayland";
    case ClientKind::qtX11:
      return "Qt5 under Xwayland";
  }
  return "";
}

const char *clientLabel(ClientKind kind) {
  switch (kind) {
    case ClientKind::foot:
      return "foot";
    case ClientKind::xterm:
      return "xterm";
    case ClientKind::gtk:
      return "gtk";
    case ClientKind::qt:
      return "qt";
    case ClientKind::gtkX11:
      return "gtk_xwayland";
    case ClientKind::qtX11:
      return "qt_xwayland";
  }
  return "";
}

bool TextClient::alive() { return !ended(pid_); }

TextClient::~TextClient() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

void TextClient::start(const Sway &sway, const std::vector<std::string> &argv,
                       const std::vector<std::string> &clientEnv, const std::string &criteria,
                       const std::string &ready) {
  std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + sway.runtimeDir(),
                               "XDG_RUNTIME_DIR=" + sway.runtimeDir()};
  env.insert(env.end(), clientEnv.begin(), clientEnv.end());
  std::string log = output_ + "-log";
  // What an earlier client left, which another user could not write over.
  for (const std::string &path : {output_, ready, log}) unlink(path.c_str());
  pid_t pid = testproc::spawnLogged(argv, env, log);
  if (pid < 0) {
    failure_ = argv[0] + " cannot be started (make test installs it)";
    return;
  }
  pid_ = pid;
  auto deadline = std::chrono::steady_clock::now() + kFocusLimit;
  bool focused = false;
  while (!focused && std::chrono::steady_clock::now() < deadline) {
    if (ended(pid_)) {
      // Its log goes with the compositor's folder: what it said is kept here.
      failure_ = argv[0] + " ended at start, saying: " + said();
      return;
    }
    focused = access(ready.c_str(), F_OK) == 0 &&
              sway.command(criteria + " focus").find("\"success\": true") != std::string::npos;
    if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!focused) {
    failure_ = argv[0] + "'s window did not appear (its log: " + log + ")";
    unfocused_ = true;
  }
}

std::string TextClient::said() const {
  std::ifstream in(output_ + "-log");
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (said.size() > 400) said.erase(0, said.size() - 400);
  return said;
}

std::string TextClient::contents() const {
  std::ifstream in(output_, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::unique_ptr<TextClient> startClient(const Sway &sway, ClientKind kind, size_t bytes) {
  if (kind == ClientKind::foot || kind == ClientKind::xterm) {
    return std::make_unique<Terminal>(sway, kind, bytes);
  }
  return std::make_unique<ToolkitWindow>(sway, kind);
}

}  // namespace wltest
