// The Wine desktop of the tests: everything it writes (prefix, wineserver socket,
// temporary files) stays under the Windows build folder, and only its own wineserver
// is stopped at the end.
#include "windows/wine/wine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "process/process.h"

namespace wine {

namespace {

// Debian's Wine: the 64-bit loader itself, not the wrapper that asks for 32-bit Wine.
constexpr const char *kWine = "/usr/lib/wine/wine64";
constexpr const char *kWineserver = "/usr/lib/wine/wineserver";

// No crash dialog (it would wait for a click that never comes), no debugger attached,
// and no offer to install Mono or Gecko.
constexpr const char *kQuietRegistry =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"
    "\"ShowCrashDialog\"=dword:00000000\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\r\n"
    "\"Debugger\"=-\r\n"
    "\"Auto\"=\"0\"\r\n";

std::string windowsBuild() {
  const char *given = std::getenv("INPUTSYNTH_WINDOWS_BUILD");
  return given != nullptr && *given != '\0' ? given : INPUTSYNTH_WINDOWS_BUILD_DEFAULT;
}

// The Windows name of a Linux path, through Wine's Z: drive.
std::string windowsPath(const std::string &path) {
  std::string name = "Z:" + path;
  for (char &c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

}  // namespace

Desktop::Desktop() : build_(windowsBuild()) {
  namespace fs = std::filesystem;
  build_ = fs::absolute(build_).lexically_normal().string();
  if (!fs::exists(build_ + "/inputsynth.exe")) {
    failure_ = "no " + build_ + "/inputsynth.exe (make windows builds it)";
    return;
  }
  if (access(kWine, X_OK) != 0) {
    failure_ =
        std::string("Wine is not installed (no ") + kWine + "; make test-windows installs it)";
    return;
  }
  xvfb_ = std::make_unique<xtest::Xvfb>(1280, 800);
  if (!xvfb_->running()) {
    failure_ = xvfb_->failure();
    return;
  }
  prefix_ = build_ + "/wine-" + std::to_string(getpid());
  fs::remove_all(prefix_);
  fs::create_directories(prefix_ + "/tmp");
  setenv("DISPLAY", xvfb_->display().c_str(), 1);
  setenv("WINEPREFIX", (prefix_ + "/prefix").c_str(), 1);
  setenv("TMPDIR", (prefix_ + "/tmp").c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=", 1);
  unsetenv("WAYLAND_DISPLAY");
  if (!wine({"wineboot", "-i"})) {
    failure_ = "wineboot could not make a prefix";
    return;
  }
  std::string quiet = prefix_ + "/quiet.reg";
  std::ofstream(quiet) << kQuietRegistry;
  if (!wine({"regedit", "/S", windowsPath(quiet)})) failure_ = "regedit failed in the new prefix";
}

Desktop::~Desktop() {
  if (!prefix_.empty()) {
    // Stops the wineserver of this prefix, and with it every program left in it.
    testproc::run({kWineserver, "-k"}, "");
    testproc::run({kWineserver, "-w"}, "");
    std::filesystem::remove_all(prefix_);
  }
  if (xvfb_) xvfb_->stop();
}

std::vector<std::string> Desktop::command(const std::string &program,
                                          const std::vector<std::string> &arguments) const {
  std::vector<std::string> argv{kWine, build_ + "/" + program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

bool Desktop::wine(const std::vector<std::string> &arguments) {
  std::vector<std::string> argv{kWine};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testproc::Outcome outcome = testproc::run(argv, "");
  return outcome.exited && outcome.status == 0;
}

Desktop &desktop() {
  static Desktop theDesktop;
  return theDesktop;
}

}  // namespace wine
