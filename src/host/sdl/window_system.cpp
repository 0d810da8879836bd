/*
 * Fills the X or Wayland side of a WindowSystem from SDL's window-manager info; it stays empty for
 * a null window, a failed query or another driver.
 */
#include "host/sdl/window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace boxel {

WindowSystem windowSystemOf(SDL_Window* window) {
  WindowSystem found;
  if (window == nullptr) return found;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads the version set here before filling in the info.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return found;
  if (info.subsystem == SDL_SYSWM_X11) {
    found.x11 = info.info.x11.display;
    found.x11Window = info.info.x11.window;
  } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
    found.wayland = info.info.wl.display;
    found.waylandSurface = info.info.wl.surface;
  }
  return found;
}

}  // namespace boxel
