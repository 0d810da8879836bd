#pragma once
// Where Boxel's own window goes and how large it is: its first size and state on the display,
// a default size shrunk so that its frame fits the usable area, and the switch to full screen
// and back (asked of the window manager, or done by covering the display where none runs).

#include "host/picture/present_layout.h"
#include "host/sdl/sdl_handles.h"

namespace boxel {

class WindowPlacement {
 public:
  // windowed and scale as the display's options: full screen or a window; the window's size in
  // window units, 0 for the largest that fits.
  WindowPlacement(bool windowed, int scale) : windowed_(windowed), askedScale_(scale) {}

  // Makes the window, hidden, at its first size and state on the display SDL's video driver has
  // reached; null when SDL cannot (SDL_GetError says why). A window made again starts afresh.
  WindowHandle create();
  // Shows the made window, once something can draw in it, at a size whose frame fits, and
  // waits for its full-screen state to be known, so that the first picture fits it.
  void show(SDL_Window* window);
  // Full screen to a window of the size last chosen, or back.
  void toggleFullScreen(SDL_Window* window);

  bool fullScreen() const { return fullScreen_; }

 private:
  void fitFrame(SDL_Window* window);
  void coverDisplay(SDL_Window* window) const;

  bool windowed_;
  int askedScale_;
  bool fullScreen_ = false;
  bool managed_ = true;                // a window manager looks after the window (and its full screen)
  int scale_ = kSmallestDefaultScale;  // the window's size when not full screen, in window units
};

// A compositor answers a change to or from full screen (asked for at the window's creation too)
// with the window's new state, which the decorations (and so the window's outline) follow only
// once SDL's surface is committed again: on Wayland this waits for it, so that the next picture
// carries it even when the window's size stays the same. Nothing elsewhere.
void settleWindowState(SDL_Window* window);

}  // namespace boxel
