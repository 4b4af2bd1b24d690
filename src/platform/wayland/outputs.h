// The compositor's outputs and where each lies in the layout, as xdg-output tells
// (wl_output's own geometry where the compositor has no xdg-output).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/quartz/quartz.h"

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::wayland {

struct Output {
  wl_output *output = nullptr;
  uint32_t name = 0;  // the registry's name of the global
  zxdg_output_v1 *logical = nullptr;
  // From xdg-output: the output's position and size in the layout.
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool known = false;
  // From wl_output: its position, its current mode in pixels and its scale.
  int32_t geometryX = 0, geometryY = 0, modeWidth = 0, modeHeight = 0, scale = 1;
  bool moded = false;
};

using Outputs = std::vector<std::unique_ptr<Output>>;

// Binds the output global and asks for its layout place where `manager` is there.
void addOutput(Outputs &outputs, wl_output *output, uint32_t name, zxdg_output_manager_v1 *manager);
// Asks for the layout place of every output that has not asked yet.
void describeOutputs(const Outputs &outputs, zxdg_output_manager_v1 *manager);
void removeOutput(Outputs &outputs, uint32_t name);
void destroyOutputs(Outputs &outputs);

// Whether some output still waits for its description.
bool outputsPending(const Outputs &outputs, bool hasManager);
// The outputs' rectangles in the layout, in the registry's order.
void outputRectangles(const Outputs &outputs, std::vector<CGRect> &into);

}  // namespace platform::wayland
