// KWin's outputs and where each lies in its layout of logical pixels, as xdg-output
// tells (wl_output's own geometry where it does not).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/quartz/quartz.h"

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::kde {

struct Output {
  wl_output *output = nullptr;
  uint32_t name = 0;  // the registry's name of the global
  zxdg_output_v1 *logical = nullptr;
  double x = 0, y = 0, width = 0, height = 0;  // from xdg-output
  bool known = false;
  int32_t geometryX = 0, geometryY = 0, modeWidth = 0, modeHeight = 0, scale = 1;
  bool moded = false;
};

class Outputs {
 public:
  void add(wl_output *output, uint32_t name);
  void remove(uint32_t name);
  // Asks for the layout place of each output that has not asked yet.
  void describe(zxdg_output_manager_v1 *manager);
  // Whether some output still waits for its description.
  bool pending(bool hasManager) const;
  // The outputs' rectangles in the layout, in the registry's order.
  void rectangles(std::vector<CGRect> &into) const;
  void destroy();

 private:
  std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace platform::kde
