#include "host/sdl/window_placement.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/sdl/wayland_connection.h"
#include "host/sdl/window_system.h"
#include "host/sdl/x11_window.h"

namespace boxel {
namespace {

// How long a window manager may take to tell the frame it will give the window.
constexpr int kFrameAnswerMs = 500;

// Assumed when the display cannot tell its size.
constexpr int kFallbackDisplayWidth = 1280;
constexpr int kFallbackDisplayHeight = 960;

struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The window of this scale, with its frame, fits the usable area.
bool fitsScale(int scale, const SDL_Rect& usable, const Borders& borders) {
  return kWindowUnitWidth * scale + borders.left + borders.right <= usable.w &&
         kWindowUnitHeight * scale + borders.top + borders.bottom <= usable.h;
}

bool onX11Driver() { return std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0; }

}  // namespace

WindowHandle WindowPlacement::create() {
  SDL_Rect usable{0, 0, kFallbackDisplayWidth, kFallbackDisplayHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  scale_ = askedScale_;
  if (scale_ <= 0) {
    scale_ = defaultWindowScale(usable.w, usable.h);
  } else if (windowed_ && !fitsScale(scale_, usable, {})) {
    const int fits = defaultWindowScale(usable.w, usable.h);
    std::fprintf(stderr, "boxel: --scale %d makes a window larger than the display (%dx%d); using --scale %d\n", scale_,
                 usable.w, usable.h, fits);
    scale_ = fits;
  }
  fullScreen_ = !windowed_;
  // Full screen is the window manager's to give. Where none runs (a bare X server, a kiosk)
  // nobody would act on the request: the window is made covering the display instead.
  managed_ = !fullScreen_ || !onX11Driver() || x11::windowManagerRunning();
  SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                 kWindowUnitWidth * scale_, kWindowUnitHeight * scale_};
  if (!managed_) SDL_GetDisplayBounds(0, &place);
  // Created hidden and shown once the presenter is ready, so no unpainted window flashes up.
  // In device pixels on a scaled desktop (where the driver knows of one: Wayland), so that the
  // picture is scaled sharply here and never enlarged by the compositor.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI |
                       (fullScreen_ && managed_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  WindowHandle window(SDL_CreateWindow("Boxel", place.x, place.y, place.w, place.h, flags));
  if (window != nullptr) SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  return window;
}

void WindowPlacement::show(SDL_Window* window) {
  fitFrame(window);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  settleWindowState(window);
  // With no window manager, nothing gives the keyboard to the new window.
  if (fullScreen_ && !managed_) SDL_SetWindowInputFocus(window);
}

// Shrinks a window of the default size whose frame would run off the usable area. Called
// before the window is shown: on X the window manager is asked what frame it will give the
// window (SDL learns it only once the window is mapped, too late to size it unseen). A window
// made full screen gets the same size for when it leaves full screen, as --window would have.
void WindowPlacement::fitFrame(SDL_Window* window) {
  if (askedScale_ > 0) return;
  SDL_Rect usable{0, 0, kFallbackDisplayWidth, kFallbackDisplayHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  Borders borders;
  if (const WindowSystem on = windowSystemOf(window); on.onX11()) {
    const auto frame = x11::requestFrameExtents(on.x11, on.x11Window, kFrameAnswerMs);
    if (!frame) return;
    borders = {frame->top, frame->left, frame->bottom, frame->right};
  } else if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0) {
    return;
  }
  int scale = scale_;
  while (scale > kSmallestDefaultScale && !fitsScale(scale, usable, borders)) --scale;
  if (scale == scale_) return;
  scale_ = scale;
  const int width = kWindowUnitWidth * scale, height = kWindowUnitHeight * scale;
  SDL_SetWindowSize(window, width, height);
  if (!fullScreen_) {
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return;
  }
  // Full screen, SDL only notes the size for later (and would centre it by the full-screen
  // size), while the window manager gives the window back the place and size it was mapped at:
  // both are set here, the frame centred in the usable area (an X window's place is its
  // frame's, as the manager reads it).
  const int x = usable.x + (usable.w - width - borders.left - borders.right) / 2 + borders.left;
  const int y = usable.y + (usable.h - height - borders.top - borders.bottom) / 2 + borders.top;
  SDL_SetWindowPosition(window, x, y);
  if (const WindowSystem on = windowSystemOf(window); on.onX11())
    x11::placeUnmappedWindow(on.x11, on.x11Window, x - borders.left, y - borders.top, width, height);
}

void WindowPlacement::coverDisplay(SDL_Window* window) const {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) return;
  SDL_SetWindowPosition(window, bounds.x, bounds.y);
  SDL_SetWindowSize(window, bounds.w, bounds.h);
}

void WindowPlacement::toggleFullScreen(SDL_Window* window) {
  const bool wanted = !fullScreen_;
  // A window that started as a window has not asked yet whether anyone manages it.
  if (wanted && onX11Driver() && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0)
    managed_ = x11::windowManagerRunning();
  // The cursor is shown while SDL changes the window. SDL 2.26 puts the pointer back where it was
  // after every change to or from full screen; on Wayland, with the cursor hidden, it emulates
  // that move with a pointer lock, and takes the lock for made even where the compositor offers
  // no relative pointer (mutter 43) and none was. Showing the cursor later undoes the lock and
  // destroys that relative pointer, a null object: SIGSEGV. A shown cursor is never moved.
  SDL_ShowCursor(SDL_ENABLE);
  if (managed_) {
    if (SDL_SetWindowFullscreen(window, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullScreen_ = wanted;
    settleWindowState(window);
  } else {
    fullScreen_ = wanted;
    if (fullScreen_) {
      coverDisplay(window);
    } else {
      SDL_SetWindowSize(window, kWindowUnitWidth * scale_, kWindowUnitHeight * scale_);
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
}

void settleWindowState(SDL_Window* window) {
  if (const WindowSystem on = windowSystemOf(window); on.onWayland()) wayland::settle(on.wayland);
}

}  // namespace boxel
