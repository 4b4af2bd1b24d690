// The observer's lines: flat JSON objects of strings, numbers and booleans, which a
// few lines read.
#include "observer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "platform/desktop/evdev_codes.h"

extern char **environ;

namespace gnometest {

namespace {

constexpr double kReadyLimit = 30;  // seconds
// The compositor hands injected events on after it has answered for them, and a busy
// one takes a while: the first may take this long, and everything has come once
// nothing more came for the quiet time.
constexpr double kFirstLimit = 3;
constexpr double kQuiet = 0.3;
constexpr double kTakeLimit = 8;

// The members of one flat object, each as its text (strings unescaped).
std::map<std::string, std::string> members(const std::string &line) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  auto string = [&]() {
    std::string s;
    ++at;  // the opening quote
    while (at < line.size() && line[at] != '"') {
      char c = line[at++];
      if (c != '\\' || at >= line.size()) {
        s += c;
        continue;
      }
      char e = line[at++];
      if (e == 'n') {
        s += '\n';
      } else if (e == 'r') {
        s += '\r';
      } else if (e == 't') {
        s += '\t';
      } else if (e == 'u') {
        // Only control characters come escaped.
        s += static_cast<char>(std::strtol(line.substr(at, 4).c_str(), nullptr, 16));
        at += 4;
      } else {
        s += e;
      }
    }
    ++at;  // the closing quote
    return s;
  };
  while (at < line.size()) {
    at = line.find('"', at);
    if (at == std::string::npos) break;
    std::string name = string();
    at = line.find(':', at) + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at < line.size() && line[at] == '"') {
      out[name] = string();
    } else {
      size_t end = line.find_first_of(",}", at);
      out[name] = line.substr(at, end - at);
      at = end;
    }
  }
  return out;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint32_t evdevButton(int gtkButton) {
  switch (gtkButton) {
    case 2:
      return BTN_MIDDLE;
    case 3:
      return BTN_RIGHT;
    default:
      return BTN_LEFT;
  }
}

}  // namespace

Observer::Observer(const std::string &script) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  setenv("GDK_BACKEND", "wayland", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_USE_PORTAL", "0", 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  std::string python = "/usr/bin/python3";
  std::vector<char *> argv{python.data(), const_cast<char *>(script.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  out_ = pipeEnds[0];
  double limit = now() + kReadyLimit;
  while (!ready_ && now() < limit && readSome(limit - now())) {
  }
  seen_.clear();
}

Observer::~Observer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
}

bool Observer::readSome(double seconds) {
  if (out_ < 0) return false;
  pollfd readable{out_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
  char buffer[65536];
  ssize_t got = read(out_, buffer, sizeof buffer);
  if (got <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  partial_.append(buffer, static_cast<size_t>(got));
  for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    handle(partial_.substr(0, end));
    partial_.erase(0, end + 1);
  }
  return true;
}

void Observer::handle(const std::string &line) {
  auto m = members(line);
  const std::string &kind = m["k"];
  Seen s;
  s.shift = m["shift"] == "true";
  s.control = m["control"] == "true";
  s.alt = m["alt"] == "true";
  s.logo = m["logo"] == "true";
  s.otherModifier = m["other"] == "true";
  s.time = std::strtoul(m["time"].c_str(), nullptr, 10);
  s.press = m["press"] == "true";
  if (kind == "ready") {
    ready_ = true;
    return;
  }
  if (kind == "focus") {
    focus_ = true;
    s.kind = Seen::focus;
  } else if (kind == "motion" || kind == "button") {
    s.kind = kind == "motion" ? Seen::motion : Seen::button;
    s.x = std::strtod(m["x"].c_str(), nullptr);
    s.y = std::strtod(m["y"].c_str(), nullptr);
    if (s.kind == Seen::button) {
      s.code = evdevButton(std::atoi(m["b"].c_str()));
      if (s.press) {
        buttonsHeld_.insert(s.code);
      } else {
        buttonsHeld_.erase(s.code);
      }
    }
  } else if (kind == "key") {
    s.kind = Seen::key;
    s.code = static_cast<uint32_t>(std::atoi(m["code"].c_str()));
    s.keyval = static_cast<uint32_t>(std::strtoul(m["keyval"].c_str(), nullptr, 10));
    s.text = m["text"];
    if (s.press) {
      keysHeld_.insert(s.code);
      text_ += s.text;
    } else {
      keysHeld_.erase(s.code);
    }
  } else if (kind == "scroll") {
    s.kind = Seen::scroll;
    s.direction = m["dir"];
    s.dx = std::strtod(m["dx"].c_str(), nullptr);
    s.dy = std::strtod(m["dy"].c_str(), nullptr);
  }
  seen_.push_back(s);
}

bool Observer::typed(size_t length, double seconds) {
  double limit = now() + seconds;
  while (text_.size() < length && out_ >= 0 && now() < limit) readSome(limit - now());
  return text_.size() >= length;
}

bool Observer::focused(double seconds) {
  double limit = now() + seconds;
  while (!focus_ && now() < limit) readSome(limit - now());
  return focus_;
}

std::vector<Seen> Observer::take() {
  double limit = now() + kTakeLimit;
  if (seen_.empty()) readSome(kFirstLimit);
  while (now() < limit && readSome(kQuiet)) {
  }
  std::vector<Seen> taken;
  taken.swap(seen_);
  return taken;
}

}  // namespace gnometest
