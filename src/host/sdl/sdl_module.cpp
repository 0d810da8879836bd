// The SDL side's table of entry points: exported as boxel-sdl.so's one symbol, and returned
// directly where the side is linked in.

#include "host/sdl/sdl_module.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

// SDL connects to the session message bus whenever one of its parts starts (to keep the screen
// awake, to find input methods). With no bus address in the environment and no user bus in the
// runtime directory, the bus library would launch a bus for the X display, whose daemon outlives
// Boxel: a screensaver, or a run in a bare X session, would leave it behind. There the session
// is given an address that cannot be reached, so SDL finds no bus and goes on without one. Set
// before any part of SDL starts, while the program runs no other thread.
void launchNoSessionBus() {
  static const bool checked = [] {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
    // The user bus the library would take in place of the address: a socket of this user's.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
      struct stat bus {};
      if (::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode) &&
          bus.st_uid == ::getuid())
        return true;
    }
    return ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0) == 0;
  }();
  (void)checked;
}

// Everything that must be settled before the first part of SDL starts.
void prepareSdl() {
  leaveSignalsToProgram();
  launchNoSessionBus();
}

std::unique_ptr<Display> makeDisplay(const SdlDisplayOptions& options) {
  prepareSdl();
  // Screensaver mode on a Wayland desktop whose compositor offers the layer shell: the
  // background (--root) or the overlay over every window (--overlay). Elsewhere --root draws
  // into X's root window, and --overlay has nowhere to draw.
  if ((options.root || options.overlay) && !options.adoptWindow) {
    if (auto layer = WaylandLayerDisplay::open(options)) return layer;
  }
  return std::make_unique<SdlDisplay>(options);
}

std::unique_ptr<ToneDevice> openToneDevice(ToneCommandRing& commands, const RealPace& pace, std::string* why) {
  prepareSdl();
  return SdlToneDevice::open(commands, pace, why);
}

constexpr SdlModule kModule{kSdlModuleInterface, BOXEL_VERSION, makeDisplay, openToneDevice};

}  // namespace

const SdlModule* sdlModule(std::string*) { return &kModule; }

}  // namespace boxel

// The loader looks this up by name (kSdlModuleEntry); everything else in the module is hidden.
extern "C" __attribute__((visibility("default"))) const boxel::SdlModule* boxel_sdl_module() { return &boxel::kModule; }
