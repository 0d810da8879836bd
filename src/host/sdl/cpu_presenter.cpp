#include "host/sdl/cpu_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "host/picture/rect_batch.h"

namespace boxel {

CpuPresenter::CpuPresenter(SDL_Window* window, const WindowSystem& on)
    : window_(window),
      x11Display_(on.x11),
      x11Window_(on.x11Window) {
  // Reserve for the whole display once, so that resizing the window allocates nothing more.
  SDL_DisplayMode desktop;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) scaler_.reserve(desktop.w, desktop.h);
  fit();
}

void CpuPresenter::fit() {
  surface_ = nullptr;
  base_ = nullptr;
  if (x11Window_ != 0) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // A buffer of the right size is kept: making one costs two round trips to the server.
    if (shared_ == nullptr || shared_->width() != width || shared_->height() != height) {
      shared_.reset();
      shared_ = x11::SharedImage::create(x11Display_, x11Window_, width, height);
      // A new segment comes from the kernel filled with zeros: black already.
      blank_ = shared_ != nullptr;
    }
  }
  if (shared_ != nullptr) {
    base_ = shared_->pixels();
    pitch_ = shared_->pitchPixels();
    width_ = shared_->width();
    height_ = shared_->height();
  } else {
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return;
    base_ = static_cast<std::uint32_t*>(surface_->pixels);
    pitch_ = surface_->pitch / 4;
    width_ = surface_->w;
    height_ = surface_->h;
  }
  picture_ = pictureRect(width_, height_);
  scaler_.setSize(picture_.width, picture_.height);
  shadow_.reset();
  if (surface_ != nullptr) {
    const Uint32 format = surface_->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
      shadow_.reset(SDL_CreateRGBSurfaceWithFormat(0, std::max(picture_.width, 1), std::max(picture_.height, 1), 32,
                                                   SDL_PIXELFORMAT_ARGB8888));
  }
  barsStale_ = true;
  holdsPicture_ = false;
}

std::uint32_t* CpuPresenter::pictureOrigin() const {
  if (shadow_ != nullptr) return static_cast<std::uint32_t*>(shadow_->pixels);
  return base_ + static_cast<std::ptrdiff_t>(picture_.y) * pitch_ + picture_.x;
}

void CpuPresenter::blacken(bool barsOnly) {
  if (surface_ != nullptr) {
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    return;
  }
  // Where the whole picture is scaled next, only the bars around it are painted: a full-screen
  // buffer is 8 MB, and writing its picture part twice made the first picture later.
  const PixelRect skip = barsOnly ? picture_ : PixelRect{};
  const auto blackenRow = [&](int y, int from, int to) {
    if (to > from)
      std::memset(base_ + static_cast<std::ptrdiff_t>(y) * pitch_ + from, 0, static_cast<std::size_t>(to - from) * 4);
  };
  for (int y = 0; y < height_; ++y) {
    if (skip.width > 0 && y >= skip.y && y < skip.bottom()) {
      blackenRow(y, 0, skip.x);
      blackenRow(y, skip.right(), width_);
    } else {
      blackenRow(y, 0, width_);
    }
  }
}

void CpuPresenter::sendAll() {
  if (shared_ != nullptr) {
    shared_->put(0, 0, width_, height_);
    shared_->send();
  } else {
    SDL_UpdateWindowSurface(window_);
  }
}

namespace {

// What one more request costs the server, in pixels copied: rectangles are joined for sending
// when that adds no more pixels than this.
constexpr int kJoinedWaste = 2048;
// The same for rectangles packed into the staging segment, where each pixel joined in is also
// scaled and written.
constexpr int kStagedWaste = 512;

SDL_Rect sdlRect(const PixelRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

}  // namespace

void CpuPresenter::sendRects(int count) {
  // What was scaled is sent in fewer, slightly larger requests: the buffer holds the whole
  // picture, so a joined rectangle shows nothing stale.
  count = joinNeighbours(std::span<PixelRect>(sent_.data(), static_cast<std::size_t>(count)), kJoinedWaste);
  if (shared_ != nullptr) {
    for (int i = 0; i < count; ++i) {
      const PixelRect& rect = sent_[static_cast<std::size_t>(i)];
      shared_->put(rect.x, rect.y, rect.width, rect.height);
    }
    shared_->send();
  } else {
    std::array<SDL_Rect, Damage::kCapacity + 1> rects{};
    for (int i = 0; i < count; ++i) rects[static_cast<std::size_t>(i)] = sdlRect(sent_[static_cast<std::size_t>(i)]);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), count);
  }
}

void CpuPresenter::draw(const Screen* screen, const Damage& changed) {
  if (base_ == nullptr) return;
  const bool mustLock = surface_ != nullptr && SDL_MUSTLOCK(surface_);
  if (mustLock && SDL_LockSurface(surface_) != 0) return;
  // The whole picture is scaled anew below whenever the bars are.
  if ((screen == nullptr || barsStale_) && !blank_) blacken(screen != nullptr && shadow_ == nullptr);
  blank_ = false;
  // The buffer is sent whole when the bars were just painted or the window was uncovered;
  // otherwise the changed parts of the picture alone, and nothing when none changed.
  const bool whole = screen == nullptr || barsStale_ || sendAll_;
  int count = 0;  // rectangles of the picture scaled anew, in window coordinates
  bool staged = false;
  if (screen == nullptr) {
    holdsPicture_ = false;
  } else {
    pending_ = changed;
    // A buffer sent whole must hold the whole picture: where the changes went through the
    // staging segment, it is scaled whole again.
    if (!holdsPicture_ || barsStale_ || (sendAll_ && bufferStale_)) pending_.addWhole();
    if (!pending_.empty()) {
      // The registers seldom change between two presents: the table is built again only when
      // they did.
      if (!lookupBuilt_ || std::memcmp(lookupRegisters_.data(), screen->palette.data(), sizeof lookupRegisters_) != 0) {
        lookupRegisters_ = screen->palette;
        buildPaletteLookup(lookupRegisters_, lookup_);
        lookupBuilt_ = true;
      }
      count = changedAreas();
      staged = !whole && stage(*screen, count);
      if (!staged) {
        const int pitch = shadow_ != nullptr ? shadow_->pitch / 4 : pitch_;
        for (int i = 0; i < count; ++i) {
          const PixelRect area = pictureArea(sent_[static_cast<std::size_t>(i)]);
          scaler_.scaleArea(*screen, lookup_, pictureOrigin() + static_cast<std::ptrdiff_t>(area.y) * pitch + area.x,
                            pitch, area);
        }
        if (pending_.whole()) bufferStale_ = false;
      }
    }
    holdsPicture_ = true;
    if (drawOverlayIfHit(count)) {
      // Its box is sent from the picture buffer, after the staged rectangles it covers.
      if (staged) {
        const PixelRect box = overlayBox(picture_);
        shared_->put(box.x, box.y, box.width, box.height);
      } else {
        sent_[static_cast<std::size_t>(count++)] = overlayBox(picture_);
      }
    }
  }
  if (mustLock) SDL_UnlockSurface(surface_);
  if (shadow_ != nullptr) {
    for (int i = 0; i < count; ++i) {
      SDL_Rect from = sdlRect(sent_[static_cast<std::size_t>(i)]);
      from.x -= picture_.x;
      from.y -= picture_.y;
      SDL_Rect to = sdlRect(sent_[static_cast<std::size_t>(i)]);
      SDL_BlitSurface(shadow_.get(), &from, surface_, &to);
    }
  }
  if (whole) {
    sendAll();
  } else if (staged) {
    shared_->send();
  } else if (count > 0) {
    sendRects(count);
  }
  barsStale_ = sendAll_ = false;
}

PixelRect CpuPresenter::pictureArea(const PixelRect& rect) const {
  return {rect.x - picture_.x, rect.y - picture_.y, rect.width, rect.height};
}

int CpuPresenter::changedAreas() {
  int count = 0;
  for (const PixelRect& rect : pending_.rects()) {
    const PixelRect area = scaler_.outputOf(rect);
    if (area.width > 0)
      sent_[static_cast<std::size_t>(count++)] = {picture_.x + area.x, picture_.y + area.y, area.width, area.height};
  }
  return count;
}

bool CpuPresenter::stage(const Screen& screen, int& count) {
  if (shared_ == nullptr) return false;
  // Joined here, a rectangle's extra pixels are scaled too: only close neighbours are.
  count = joinNeighbours(std::span<PixelRect>(sent_.data(), static_cast<std::size_t>(count)), kStagedWaste);
  std::size_t pixels = 0;
  for (int i = 0; i < count; ++i) pixels += static_cast<std::size_t>(sent_[static_cast<std::size_t>(i)].area());
  std::uint32_t* run = shared_->stage(pixels);
  if (run == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    const PixelRect& rect = sent_[static_cast<std::size_t>(i)];
    scaler_.scaleArea(screen, lookup_, run, rect.width, pictureArea(rect));
    shared_->putStaged(run, rect.x, rect.y, rect.width, rect.height);
    run += static_cast<std::ptrdiff_t>(rect.width) * rect.height;
  }
  bufferStale_ = true;
  return true;
}

void CpuPresenter::exposed() { sendAll_ = true; }

// The overlay's box is opaque: drawn again whole when its text changed or the picture was
// drawn over any part of it, nothing under it needs restoring.
bool CpuPresenter::drawOverlayIfHit(int count) {
  if (overlayLength_ == 0 || shadow_ != nullptr) return false;
  const PixelRect box = overlayBox(picture_);
  if (box.width == 0) return false;
  bool hit = overlayChanged_ || barsStale_ || sendAll_;
  for (int i = 0; i < count && !hit; ++i) {
    const PixelRect& rect = sent_[static_cast<std::size_t>(i)];
    hit = rect.x < box.right() && box.x < rect.right() && rect.y < box.bottom() && box.y < rect.bottom();
  }
  if (!hit) return false;
  drawOverlay(base_, pitch_, picture_, overlay());
  overlayChanged_ = false;
  return true;
}

}  // namespace boxel
