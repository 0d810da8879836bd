#pragma once
// Presents on the processor: the picture is scaled straight into the window's own pixel buffer
// (shared memory with the X server where it offers it), and only the picture's rectangle is
// sent again while the black bars stay as they are. Used where no graphics processor draws for
// the window, as on a virtual X server.

#include "host/palette_lookup.h"
#include "host/present_layout.h"
#include "host/sdl/presenter.h"
#include "host/sharp_scaler.h"

struct SDL_Window;
struct SDL_Surface;

namespace boxel {

class CpuPresenter final : public Presenter {
 public:
  explicit CpuPresenter(SDL_Window* window);
  ~CpuPresenter() override;
  CpuPresenter(const CpuPresenter&) = delete;
  CpuPresenter& operator=(const CpuPresenter&) = delete;

  // False when the window offers no pixel buffer at all.
  bool usable() const { return surface_ != nullptr; }
  void fit() override;
  void draw(const Screen* screen, bool changed) override;
  void exposed() override;

 private:
  std::uint32_t* pictureOrigin() const;

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the window's buffer; SDL replaces it on a resize
  SDL_Surface* shadow_ = nullptr;   // only when the buffer is not 32-bit RGB: converted by SDL
  PixelRect picture_;
  SharpScaler scaler_;
  PaletteLookup lookup_{};
  bool barsStale_ = true;           // the whole buffer must be blackened and sent
  bool holdsPicture_ = false;       // the buffer holds the screen last drawn
  bool sendAll_ = false;            // the window was uncovered: send the whole buffer again
};

}  // namespace boxel
