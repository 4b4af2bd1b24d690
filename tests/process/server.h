// What the tests' private servers (sway, mutter) share: a fresh runtime folder, the
// user a server runs as, and its start with its output kept in a log.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "on_path.h"

namespace testproc {

// A new folder NAME-XXXXXX under `root`; empty, and why in `failure`, when none was made.
inline std::string freshFolder(const std::filesystem::path &root, const std::string &name,
                               std::string &failure) {
  std::error_code error;
  std::filesystem::create_directories(root, error);
  std::string pattern = (root / (name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    failure = "no runtime folder under " + root.string();
    return "";
  }
  return pattern;
}

// Who a server runs as: the tests' own user, or nobody when that is root (the servers
// will not run as root, and root is nobody's guest in their sessions).
struct ServerUser {
  uid_t uid;
  gid_t gid;
  // The words that run a command as that user, before its own; none: as the tests.
  std::vector<std::string> asUser;
};

inline std::optional<ServerUser> serverUser(const std::string &server, std::string &failure) {
  ServerUser user{getuid(), getgid(), {}};
  if (user.uid != 0) return user;
  const passwd *nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    failure = "no unprivileged user (nobody) to run " + server + " as";
    return std::nullopt;
  }
  user.uid = nobody->pw_uid;
  user.gid = nobody->pw_gid;
  // By its path: the tests start their programs by path, without a PATH search.
  user.asUser = {onPath("setpriv"), "--reuid=" + std::to_string(user.uid),
                 "--regid=" + std::to_string(user.gid), "--clear-groups"};
  return user;
}

// Starts `argv` (a bare name is found on PATH) with `env` and nothing else, its input
// from /dev/null and its output appended to the file `output`; -1 when it could not.
// Servers and the clients of the tests start this way.
inline pid_t spawnLogged(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                         const std::string &output) {
  std::vector<char *> args, vars;
  for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  for (const auto &var : env) vars.push_back(const_cast<char *>(var.c_str()));
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Nothing else of ours: a pipe to inputsynth's standard input held open there would
  // keep its input from ending.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// What a server's program says of its version (`PROGRAM --version`), run without a
// shell and with a HOME and cache in a new folder under `folder` (mutter makes a cache
// folder there even to say it); empty where it cannot run.
inline std::string versionSaid(const std::string &program, const std::string &folder) {
  // A folder of its own: tests that run at once each ask.
  std::string failure;
  const std::string home = freshFolder(folder, program + "-version", failure);
  if (home.empty()) return "";
  pid_t pid =
      spawnLogged({onPath(program), "--version"},
                  {"HOME=" + home, "XDG_CACHE_HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin"},
                  home + "/said");
  std::string line;
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(home + "/said");
    std::getline(in, line);
  }
  std::error_code error;
  std::filesystem::remove_all(home, error);
  return line;
}

}  // namespace testproc
