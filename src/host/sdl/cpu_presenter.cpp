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

CpuPresenter::~CpuPresenter() {
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
}

void CpuPresenter::fit() {
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return;
  picture_ = pictureRect(surface_->w, surface_->h);
  scaler_.setSize(picture_.width, picture_.height);
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  const Uint32 format = surface_->format->format;
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(picture_.width, 1), std::max(picture_.height, 1), 32,
                                             SDL_PIXELFORMAT_ARGB8888);
  barsStale_ = true;
  holdsPicture_ = false;
}

std::uint32_t* CpuPresenter::pictureOrigin() const {
  if (shadow_ != nullptr) return static_cast<std::uint32_t*>(shadow_->pixels);
  auto* base = static_cast<std::uint8_t*>(surface_->pixels);
  return reinterpret_cast<std::uint32_t*>(base + picture_.y * surface_->pitch) + picture_.x;
}

void CpuPresenter::draw(const Screen* screen, bool changed) {
  if (surface_ == nullptr) return;
  const bool mustLock = SDL_MUSTLOCK(surface_);
  if (mustLock && SDL_LockSurface(surface_) != 0) return;
  if (screen == nullptr || barsStale_) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  if (screen == nullptr) {
    holdsPicture_ = false;
  } else if (changed || !holdsPicture_ || barsStale_) {
    buildPaletteLookup(screen->palette, lookup_);
    const int pitch = shadow_ != nullptr ? shadow_->pitch / 4 : surface_->pitch / 4;
    scaler_.scale(*screen, lookup_, pictureOrigin(), pitch);
    holdsPicture_ = true;
  }
  if (mustLock) SDL_UnlockSurface(surface_);
  if (shadow_ != nullptr && screen != nullptr) {
    SDL_Rect target{picture_.x, picture_.y, picture_.width, picture_.height};
    SDL_BlitSurface(shadow_, nullptr, surface_, &target);
  }
  // The bars need sending only when they were just painted or the window was uncovered;
  // otherwise the picture alone.
  if (screen == nullptr || barsStale_ || sendAll_) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect picture{picture_.x, picture_.y, picture_.width, picture_.height};
    SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
  }
  barsStale_ = sendAll_ = false;
}

void CpuPresenter::exposed() { sendAll_ = true; }

}  // namespace boxel
