// The SDL side's table of entry points: exported as boxel-sdl.so's one symbol, and returned
// directly where the side is linked in.

#include "host/sdl/sdl_module.h"

#include <SDL.h>

#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_tone_device.h"
#include "host/sdl/wayland_layer_display.h"

namespace boxel {
namespace {

// The program handles SIGINT, SIGTERM and SIGHUP itself; SDL must not turn them into events.
// Set once, before any part of SDL starts, whichever part that is.
void leaveSignalsToProgram() {
  static const bool set = SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1") == SDL_TRUE;
  (void)set;
}

std::unique_ptr<Display> makeDisplay(const SdlDisplayOptions& options) {
  leaveSignalsToProgram();
  // Screensaver mode on a Wayland desktop whose compositor offers the layer shell: the
  // background (--root) or the overlay over every window (--overlay). Elsewhere --root draws
  // into X's root window, and --overlay has nowhere to draw.
  if ((options.root || options.overlay) && !options.adoptWindow) {
    if (auto layer = WaylandLayerDisplay::open(options)) return layer;
  }
  return std::make_unique<SdlDisplay>(options);
}

std::unique_ptr<ToneDevice> openToneDevice(ToneCommandRing& commands, const RealPace& pace, std::string* why) {
  leaveSignalsToProgram();
  return SdlToneDevice::open(commands, pace, why);
}

constexpr SdlModule kModule{kSdlModuleInterface, BOXEL_VERSION, makeDisplay, openToneDevice};

}  // namespace

const SdlModule* sdlModule(std::string*) { return &kModule; }

}  // namespace boxel

// The loader looks this up by name (kSdlModuleEntry); everything else in the module is hidden.
extern "C" __attribute__((visibility("default"))) const boxel::SdlModule* boxel_sdl_module() { return &boxel::kModule; }
