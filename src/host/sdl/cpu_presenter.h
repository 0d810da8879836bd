#pragma once
// Presents on the processor: the picture is scaled straight into the window's own pixel buffer
// (shared memory with the X server where it offers it). Only the parts of the picture that
// changed are scaled and sent again; the black bars stay as they are. Used where no graphics
// processor draws for the window, as on a virtual X server.

#include <array>

#include "host/palette_lookup.h"
#include "host/present_layout.h"
#include "host/sdl/presenter.h"
#include "host/sdl/sdl_handles.h"
#include "host/sharp_scaler.h"

namespace boxel {

class CpuPresenter final : public Presenter {
 public:
  // The rectangles handed to the window system in one present, at most.
  static constexpr int kMostRects = 8;

  explicit CpuPresenter(SDL_Window* window);

  // False when the window offers no pixel buffer at all.
  bool usable() const { return surface_ != nullptr; }
  void fit() override;
  void draw(const Screen* screen, const Damage& changed) override;
  void exposed() override;

 private:
  std::uint32_t* pictureOrigin() const;

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the window's buffer, SDL's own; SDL replaces it on a resize
  SurfaceHandle shadow_;            // only when the buffer is not 32-bit RGB: converted by SDL
  PixelRect picture_;
  SharpScaler scaler_;
  PaletteLookup lookup_{};
  Damage pending_;                  // the changes to draw, joined into a few rectangles
  std::array<SDL_Rect, kMostRects> sent_{};
  bool barsStale_ = true;           // the whole buffer must be blackened and sent
  bool holdsPicture_ = false;       // the buffer holds the screen last drawn
  bool sendAll_ = false;            // the window was uncovered: send the whole buffer again
};

}  // namespace boxel
