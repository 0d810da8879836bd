#pragma once
// The scale of the outputs a surface is shown on, followed on an event queue of the caller's.
//
// SDL 2.26.5 works out its window's scale when the window enters an output and never again: a
// desktop scale changed while Boxel runs (1 to 1.5, say) leaves SDL's window size in pixels at
// the old scale, and a picture made at that size is resampled by the compositor. The picture's
// surface therefore follows the outputs itself: which ones it is on (wl_surface.enter and
// leave), and for each the device pixels per logical unit: its current mode against its logical
// size (xdg_output), or its whole scale where the compositor tells no logical size. Outputs are
// followed where the compositor lets them be released (wl_output version 3; see the source).

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace boxel::wayland {

// Device pixels per logical unit, as a ratio; `device` 0 where nothing is known.
struct OutputScale {
  int device = 0;
  int logical = 1;
  bool operator==(const OutputScale&) const = default;
  bool known() const { return device > 0 && logical > 0; }
  // A length in logical units in device pixels, to the nearest.
  int pixelsOf(int length) const;
  bool above(const OutputScale& other) const;
};

class OutputScales {
 public:
  static constexpr std::size_t kMostOutputs = 16;

  OutputScales();
  ~OutputScales();
  OutputScales(const OutputScales&) = delete;
  OutputScales& operator=(const OutputScales&) = delete;

  // Binds the globals it follows from a registry's announcement (a registry on the caller's
  // queue, whose events it then gets).
  void announced(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  // Follows which outputs `surface` is on. `userData` stays the surface's user data (the
  // listener's data is the proxy's user data): the outputs are found without it.
  void follow(wl_surface* surface, void* userData);
  // The largest scale of the outputs the surface is on (unknown while it is on none).
  OutputScale scale() const;
  // True once after the scale changed (the surface entered or left an output, or one it is on
  // changed its mode or size) since the last call, which takes the scale as followed.
  bool takeChange();

  struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* described = nullptr;
    int modeWidth = 0, modeHeight = 0;
    int logicalWidth = 0, logicalHeight = 0;
    int wholeScale = 1;
    bool sideways = false;  // turned a quarter: the mode's width lies along the logical height
    bool on = false;        // the surface is on it
    OutputScale scale() const;
  };

 private:
  void describe(Output& output);

  std::vector<Output> outputs_;  // reserved once: their addresses are the listeners' data
  zxdg_output_manager_v1* manager_ = nullptr;
  OutputScale told_;  // the scale takeChange last reported
};

}  // namespace boxel::wayland
