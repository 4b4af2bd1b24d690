// The pointer put on each monitor until the observer's window there tells it back.
#include "settle.h"

#include <chrono>

namespace gnometest {

std::string settle(Observer &observer, testproc::Process &inputsynth,
                   const std::vector<Placed> &monitors, double seconds, double &x, double &y) {
  for (const Placed &m : monitors) {
    // A quarter pixel off the grid: no point the observer reports before the move.
    x = m.x + m.width / 2.0 + 0.25;
    y = m.y + m.height / 2.0 + 0.25;
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool there = false;
    while (!there && std::chrono::steady_clock::now() < limit) {
      inputsynth.write(R"({"t":"mv","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
                       "}\n");
      for (const Seen &seen : observer.take()) {
        if (seen.kind == Seen::motion) there = seen.x == x && seen.y == y;
      }
    }
    if (!there) {
      return "the observer's window on the monitor at (" + std::to_string(m.x) + ", " +
             std::to_string(m.y) + ") never told the pointer where it was put";
    }
  }
  return "";
}

std::string settle(Observer &observer, testproc::Process &inputsynth,
                   const std::vector<MonitorSize> &monitors, double seconds, double &x, double &y) {
  std::vector<Placed> placed;
  double left = 0;
  for (const MonitorSize &m : monitors) {
    placed.push_back({left, 0, 1.0 * m.width, 1.0 * m.height});
    left += m.width;
  }
  return settle(observer, inputsynth, placed, seconds, x, y);
}

}  // namespace gnometest
