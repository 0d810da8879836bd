#include "host/sdl/cpu_presenter.h"

#include <SDL.h>

#include <algorithm>

namespace boxel {

CpuPresenter::CpuPresenter(SDL_Window* window) : window_(window) {
  // Reserve for the whole display once, so that resizing the window allocates nothing more.
  SDL_DisplayMode desktop;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) scaler_.reserve(desktop.w, desktop.h);
  fit();
}

void CpuPresenter::fit() {
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return;
  picture_ = pictureRect(surface_->w, surface_->h);
  scaler_.setSize(picture_.width, picture_.height);
  shadow_.reset();
  const Uint32 format = surface_->format->format;
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
    shadow_.reset(SDL_CreateRGBSurfaceWithFormat(0, std::max(picture_.width, 1), std::max(picture_.height, 1), 32,
                                                 SDL_PIXELFORMAT_ARGB8888));
  barsStale_ = true;
  holdsPicture_ = false;
}

std::uint32_t* CpuPresenter::pictureOrigin() const {
  if (shadow_ != nullptr) return static_cast<std::uint32_t*>(shadow_->pixels);
  auto* base = static_cast<std::uint8_t*>(surface_->pixels);
  return reinterpret_cast<std::uint32_t*>(base + picture_.y * surface_->pitch) + picture_.x;
}

void CpuPresenter::draw(const Screen* screen, const Damage& changed) {
  if (surface_ == nullptr) return;
  const bool mustLock = SDL_MUSTLOCK(surface_);
  if (mustLock && SDL_LockSurface(surface_) != 0) return;
  if (screen == nullptr || barsStale_) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  int count = 0;  // rectangles of the picture scaled anew, in window coordinates
  if (screen == nullptr) {
    holdsPicture_ = false;
  } else {
    pending_ = changed;
    if (!holdsPicture_ || barsStale_) pending_.addWhole();
    pending_.reduceTo(kMostRects);
    if (!pending_.empty()) {
      buildPaletteLookup(screen->palette, lookup_);
      const int pitch = shadow_ != nullptr ? shadow_->pitch / 4 : surface_->pitch / 4;
      for (const DamageRect& rect : pending_.rects()) {
        const PixelRect done = scaler_.scaleRect(*screen, lookup_, pictureOrigin(), pitch, rect);
        if (done.width > 0)
          sent_[static_cast<std::size_t>(count++)] = {picture_.x + done.x, picture_.y + done.y, done.width, done.height};
      }
    }
    holdsPicture_ = true;
  }
  if (mustLock) SDL_UnlockSurface(surface_);
  if (shadow_ != nullptr) {
    for (int i = 0; i < count; ++i) {
      SDL_Rect from = sent_[static_cast<std::size_t>(i)];
      from.x -= picture_.x;
      from.y -= picture_.y;
      SDL_Rect to = sent_[static_cast<std::size_t>(i)];
      SDL_BlitSurface(shadow_.get(), &from, surface_, &to);
    }
  }
  // The bars need sending only when they were just painted or the window was uncovered;
  // otherwise the changed parts of the picture alone, and nothing when none changed.
  if (screen == nullptr || barsStale_ || sendAll_) {
    SDL_UpdateWindowSurface(window_);
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window_, sent_.data(), count);
  }
  barsStale_ = sendAll_ = false;
}

void CpuPresenter::exposed() { sendAll_ = true; }

}  // namespace boxel
