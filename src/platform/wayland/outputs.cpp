// Output listeners: what the compositor says of each output's place in the layout.
#include "platform/wayland/outputs.h"

#include <wayland-client.h>

#include <algorithm>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

void geometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t,
              const char *, const char *, int32_t) {
  auto *output = static_cast<Output *>(data);
  output->geometryX = x;
  output->geometryY = y;
}

void mode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto *output = static_cast<Output *>(data);
  output->modeWidth = width;
  output->modeHeight = height;
  output->moded = true;
}

void scale(void *data, wl_output *, int32_t factor) {
  static_cast<Output *>(data)->scale = std::max(factor, 1);
}

void ignoreDone(void *, wl_output *) {}
void ignoreText(void *, wl_output *, const char *) {}

const wl_output_listener kOutputListener{geometry, mode, ignoreDone, scale, ignoreText, ignoreText};

void logicalPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y) {
  auto *output = static_cast<Output *>(data);
  output->x = x;
  output->y = y;
}

void logicalSize(void *data, zxdg_output_v1 *, int32_t width, int32_t height) {
  auto *output = static_cast<Output *>(data);
  output->width = width;
  output->height = height;
  output->known = true;
}

void ignoreLogicalDone(void *, zxdg_output_v1 *) {}
void ignoreLogicalText(void *, zxdg_output_v1 *, const char *) {}

const zxdg_output_v1_listener kLogicalListener{logicalPosition, logicalSize, ignoreLogicalDone,
                                               ignoreLogicalText, ignoreLogicalText};

void describe(Output &output, zxdg_output_manager_v1 *manager) {
  if (manager == nullptr || output.logical != nullptr) return;
  output.logical = zxdg_output_manager_v1_get_xdg_output(manager, output.output);
  zxdg_output_v1_add_listener(output.logical, &kLogicalListener, &output);
}

void destroy(Output &output) {
  if (output.logical != nullptr) zxdg_output_v1_destroy(output.logical);
  if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.output);
  } else {
    wl_output_destroy(output.output);
  }
}

}  // namespace

void addOutput(Outputs &outputs, wl_output *output, uint32_t name,
               zxdg_output_manager_v1 *manager) {
  auto added = std::make_unique<Output>();
  added->output = output;
  added->name = name;
  wl_output_add_listener(output, &kOutputListener, added.get());
  describe(*added, manager);
  outputs.push_back(std::move(added));
}

void describeOutputs(const Outputs &outputs, zxdg_output_manager_v1 *manager) {
  for (const auto &output : outputs) describe(*output, manager);
}

void removeOutput(Outputs &outputs, uint32_t name) {
  auto gone = std::find_if(outputs.begin(), outputs.end(),
                           [name](const auto &output) { return output->name == name; });
  if (gone == outputs.end()) return;
  destroy(**gone);
  outputs.erase(gone);
}

void destroyOutputs(Outputs &outputs) {
  for (const auto &output : outputs) destroy(*output);
  outputs.clear();
}

bool outputsPending(const Outputs &outputs, bool hasManager) {
  return std::any_of(outputs.begin(), outputs.end(), [hasManager](const auto &output) {
    return hasManager ? !output->known : !output->moded;
  });
}

void outputRectangles(const Outputs &outputs, std::vector<CGRect> &into) {
  into.clear();
  for (const auto &output : outputs) {
    if (output->known) {
      into.push_back(
          CGRect{{static_cast<CGFloat>(output->x), static_cast<CGFloat>(output->y)},
                 {static_cast<CGFloat>(output->width), static_cast<CGFloat>(output->height)}});
    } else if (output->moded) {
      // Without xdg-output: the mode in pixels, shrunk by the output's scale.
      into.push_back(
          CGRect{{static_cast<CGFloat>(output->geometryX), static_cast<CGFloat>(output->geometryY)},
                 {static_cast<CGFloat>(output->modeWidth) / output->scale,
                  static_cast<CGFloat>(output->modeHeight) / output->scale}});
    }
  }
}

}  // namespace platform::wayland
