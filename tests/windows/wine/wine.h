// One private Windows desktop for the whole run: Wine in a prefix of its own under
// the Windows build folder, on a private Xvfb, made once and removed at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "x11/xvfb.h"

namespace wine {

class Desktop {
 public:
  // Starts Xvfb, makes the prefix (crash dialogs off) and points Wine's environment
  // at both; `failure()` says why when something is missing.
  Desktop();
  ~Desktop();
  Desktop(const Desktop &) = delete;
  Desktop &operator=(const Desktop &) = delete;

  bool ready() const { return failure_.empty(); }
  const std::string &failure() const { return failure_; }
  // The command line that runs a program of the Windows build under Wine.
  std::vector<std::string> command(const std::string &program,
                                   const std::vector<std::string> &arguments = {}) const;
  // The Windows build folder.
  const std::string &build() const { return build_; }

 private:
  bool wine(const std::vector<std::string> &arguments);
  std::string build_;
  std::string prefix_;
  std::string failure_;
  std::unique_ptr<xtest::Xvfb> xvfb_;
};

// The one desktop of this run, made at its first use.
Desktop &desktop();

}  // namespace wine
