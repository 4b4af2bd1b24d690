// Output listeners: what KWin says of each output's place in the layout.
#include "platform/kde/outputs.h"

#include <wayland-client.h>

#include <algorithm>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::kde {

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

void release(Output &output) {
  if (output.logical != nullptr) zxdg_output_v1_destroy(output.logical);
  if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.output);
  } else {
    wl_output_destroy(output.output);
  }
}

}  // namespace

void Outputs::add(wl_output *output, uint32_t name) {
  auto added = std::make_unique<Output>();
  added->output = output;
  added->name = name;
  wl_output_add_listener(output, &kOutputListener, added.get());
  outputs_.push_back(std::move(added));
}

void Outputs::remove(uint32_t name) {
  auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                           [name](const auto &output) { return output->name == name; });
  if (gone == outputs_.end()) return;
  release(**gone);
  outputs_.erase(gone);
}

void Outputs::describe(zxdg_output_manager_v1 *manager) {
  if (manager == nullptr) return;
  for (const auto &output : outputs_) {
    if (output->logical != nullptr) continue;
    output->logical = zxdg_output_manager_v1_get_xdg_output(manager, output->output);
    zxdg_output_v1_add_listener(output->logical, &kLogicalListener, output.get());
  }
}

bool Outputs::pending(bool hasManager) const {
  return std::any_of(outputs_.begin(), outputs_.end(), [hasManager](const auto &output) {
    return hasManager ? !output->known : !output->moded;
  });
}

void Outputs::rectangles(std::vector<CGRect> &into) const {
  into.clear();
  for (const auto &output : outputs_) {
    if (output->known) {
      into.push_back(CGRect{{output->x, output->y}, {output->width, output->height}});
    } else if (output->moded) {
      // Without xdg-output: the mode in pixels, shrunk by the output's scale.
      into.push_back(
          CGRect{{static_cast<CGFloat>(output->geometryX), static_cast<CGFloat>(output->geometryY)},
                 {static_cast<CGFloat>(output->modeWidth) / output->scale,
                  static_cast<CGFloat>(output->modeHeight) / output->scale}});
    }
  }
}

void Outputs::destroy() {
  for (const auto &output : outputs_) release(*output);
  outputs_.clear();
}

}  // namespace platform::kde
