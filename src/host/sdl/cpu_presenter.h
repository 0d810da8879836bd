#pragma once
// Presents on the processor: the picture is scaled straight into a buffer shared with the X
// server where it offers one, else into the window's own pixel buffer from SDL. Only the parts
// of the picture that changed are scaled and sent again, rectangle by rectangle as the console
// recorded them (the edges of an outline, not the box they enclose), all in one write to the
// server; the black bars stay as they are. On X the changed rectangles go, packed, through the
// shared image's small staging segment; the window-sized buffer then takes only what is sent
// whole (the first picture, a resize, an uncovered window) and the presents too large for the
// segment. Used where no graphics processor draws for the window, as on a virtual X server.

#include <array>
#include <memory>

#include "host/picture/palette_lookup.h"
#include "host/picture/present_layout.h"
#include "host/picture/sharp_scaler.h"
#include "host/sdl/presenter.h"
#include "host/sdl/sdl_handles.h"
#include "host/sdl/window_system.h"
#include "host/sdl/x11_shared_image.h"

namespace boxel {

class CpuPresenter final : public Presenter {
 public:
  // On X (`on` tells), the picture goes through a buffer shared with the server where it offers one.
  CpuPresenter(SDL_Window* window, const WindowSystem& on);

  // False when the window offers no pixel buffer at all.
  bool usable() const { return base_ != nullptr; }
  void fit() override;
  void draw(const Screen* screen, const Damage& changed) override;
  void exposed() override;

 private:
  std::uint32_t* pictureOrigin() const;
  // Paints the buffer black; with barsOnly, all but the picture's place.
  void blacken(bool barsOnly);
  void sendAll();
  void sendRects(int count);
  // Draws the overlay into the buffer when it changed or one of the first `count` rectangles
  // of sent_ touched its box; true when it did.
  bool drawOverlayIfHit(int count);
  // The picture's rectangles that pending_ changes, into sent_ (window coordinates); how many.
  int changedAreas();
  // A rectangle of sent_ in the picture's coordinates.
  PixelRect pictureArea(const PixelRect& rect) const;
  // Scales the first `count` rectangles of sent_, joined where they nearly touch (count is
  // updated), into a run of the staging segment and queues their puts; false, with nothing
  // scaled, when the segment has no run free for them.
  bool stage(const Screen& screen, int& count);

  SDL_Window* window_;
  X11Connection* x11Display_;
  X11WindowId x11Window_;
  std::unique_ptr<x11::SharedImage> shared_;  // the buffer shared with the X server, if any
  SDL_Surface* surface_ = nullptr;            // else the window's buffer, SDL's own; SDL replaces it on a resize
  std::uint32_t* base_ = nullptr;             // the buffer's top left pixel, rows pitch_ pixels apart
  int pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  SurfaceHandle shadow_;  // only when the buffer is not 32-bit RGB: converted by SDL
  PixelRect picture_;
  SharpScaler scaler_;
  PaletteLookup lookup_{};
  std::array<Rgb6, 256> lookupRegisters_{};  // the palette registers lookup_ was built from
  static_assert(sizeof(Rgb6) == 3, "registers compared as bytes");
  bool lookupBuilt_ = false;
  Damage pending_;                                       // the changes to draw, as the console recorded them
  std::array<PixelRect, Damage::kCapacity + 1> sent_{};  // the changed rectangles and the overlay's box
  bool barsStale_ = true;                                // the whole buffer must be blackened and sent
  bool holdsPicture_ = false;                            // the buffer holds the screen last drawn
  bool sendAll_ = false;                                 // the window was uncovered: send the whole buffer again
  bool blank_ = false;                                   // the buffer holds nothing but black
  bool bufferStale_ = false;  // changes went through the staging segment, not into the buffer
};

}  // namespace boxel
