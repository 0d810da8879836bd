#pragma once
// The window system an SDL window lives on, and its handles there: SDL's connection to the X
// server or to the Wayland compositor, and the window's own object on it. The handles are typed
// by forward declarations, so that the headers that pass them include neither Xlib nor
// libwayland (whose names clash with other code) nor SDL.

struct SDL_Window;

// Xlib's Display and XEvent are typedefs of these; declaring the tags names the same types
// without Xlib's macros, and leaves the name Display to the console's display.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own tag
union _XEvent;     // NOLINT(bugprone-reserved-identifier): Xlib's own tag
struct wl_display;
struct wl_surface;

namespace boxel {

using X11Connection = ::_XDisplay;  // an Xlib Display
using X11Event = ::_XEvent;         // an Xlib XEvent
using X11WindowId = unsigned long;  // an X window's id (an XID)

// At most one side is filled: the window is on X, on Wayland, or on neither (no window, or
// another video driver).
struct WindowSystem {
  X11Connection* x11 = nullptr;  // SDL's X connection
  X11WindowId x11Window = 0;
  wl_display* wayland = nullptr;  // SDL's compositor connection
  wl_surface* waylandSurface = nullptr;

  bool onX11() const { return x11 != nullptr; }
  bool onWayland() const { return wayland != nullptr; }
};

// Asks SDL which window system `window` is on (nothing for a null window).
WindowSystem windowSystemOf(SDL_Window* window);

}  // namespace boxel
