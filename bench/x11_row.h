// The X11 figure: actions per second of inputsynth into a private Xvfb, against
// xdotool reading the same actions from its standard input, in the same run.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct X11Figures {
  bool measured = false;
  std::string note;  // why the row is missing, or how it was measured
  uint64_t actions = 0;
  double oursPerSecond = 0;
  double xdotoolPerSecond = 0;
};

X11Figures measureX11(const std::string &inputsynth, const std::string &workDir, uint64_t actions,
                      int rounds);

}  // namespace bench
