#include "host/sdl/wayland_output_scale.h"

#include <algorithm>
#include <cstring>

#include "xdg-output-unstable-v1-client.h"

namespace boxel::wayland {
namespace {

using Output = OutputScales::Output;

// Outputs are bound at the version that can be released: an output proxy merely destroyed stays
// bound in the compositor, which goes on naming it in events to SDL's surface, and SDL 2.26.5
// reads such a destroyed output (a null proxy) and crashes. A compositor that offers less is not
// followed (SDL's scale stands).
constexpr std::uint32_t kReleasable = WL_OUTPUT_RELEASE_SINCE_VERSION;

void geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
              const char*, std::int32_t transform) {
  static_cast<Output*>(data)->sideways = (transform & 1) != 0;
}

void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->modeWidth = width;
  output->modeHeight = height;
}

void done(void*, wl_output*) {}

void wholeScale(void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->wholeScale = factor; }

void text(void*, wl_output*, const char*) {}

// Bound at version 3: the name and description of later versions never come.
constexpr wl_output_listener kOutputListener{geometry, mode, done, wholeScale, text, text};

void logicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}

void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->logicalWidth = width;
  output->logicalHeight = height;
}

void describedDone(void*, zxdg_output_v1*) {}

void named(void*, zxdg_output_v1*, const char*) {}

constexpr zxdg_output_v1_listener kDescriptionListener{logicalPosition, logicalSize, describedDone, named, named};

// The surface's listener gets every wl_output proxy of the connection bound to the output it
// entered: SDL's own too, which are told from these by their listener.
Output* ours(wl_output* output) {
  if (output == nullptr ||
      wl_proxy_get_listener(reinterpret_cast<wl_proxy*>(output)) != static_cast<const void*>(&kOutputListener))
    return nullptr;
  return static_cast<Output*>(wl_output_get_user_data(output));
}

void entered(void*, wl_surface*, wl_output* output) {
  if (Output* found = ours(output)) found->on = true;
}

void left(void*, wl_surface*, wl_output* output) {
  if (Output* found = ours(output)) found->on = false;
}

constexpr wl_surface_listener kSurfaceListener{entered, left};

}  // namespace

int OutputScale::pixelsOf(int length) const {
  if (!known()) return length;
  return static_cast<int>((static_cast<std::int64_t>(length) * device + logical / 2) / logical);
}

bool OutputScale::above(const OutputScale& other) const {
  if (!other.known()) return known();
  return static_cast<std::int64_t>(device) * other.logical > static_cast<std::int64_t>(other.device) * logical;
}

OutputScale Output::scale() const {
  const int across = sideways ? modeHeight : modeWidth;
  if (logicalWidth > 0 && across > 0) return {across, logicalWidth};
  return {std::max(wholeScale, 1), 1};
}

OutputScales::OutputScales() { outputs_.reserve(kMostOutputs); }

OutputScales::~OutputScales() {
  for (Output& each : outputs_) {
    if (each.described != nullptr) zxdg_output_v1_destroy(each.described);
    if (each.output != nullptr) wl_output_release(each.output);
  }
  if (manager_ != nullptr) zxdg_output_manager_v1_destroy(manager_);
}

void OutputScales::announced(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= kReleasable &&
      outputs_.size() < kMostOutputs) {
    Output& output = outputs_.emplace_back();
    output.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, kReleasable));
    wl_output_add_listener(output.output, &kOutputListener, &output);
    describe(output);
  } else if (manager_ == nullptr && std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    manager_ = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    for (Output& each : outputs_) describe(each);
  }
}

void OutputScales::describe(Output& output) {
  if (manager_ == nullptr || output.described != nullptr) return;
  output.described = zxdg_output_manager_v1_get_xdg_output(manager_, output.output);
  zxdg_output_v1_add_listener(output.described, &kDescriptionListener, &output);
}

void OutputScales::follow(wl_surface* surface, void* userData) {
  wl_surface_add_listener(surface, &kSurfaceListener, userData);
}

OutputScale OutputScales::scale() const {
  OutputScale largest;
  for (const Output& each : outputs_)
    if (each.on && each.scale().above(largest)) largest = each.scale();
  return largest;
}

bool OutputScales::takeChange() {
  const OutputScale now = scale();
  if (now == told_) return false;
  told_ = now;
  return true;
}

}  // namespace boxel::wayland
