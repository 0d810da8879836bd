#pragma once
// Presents through an SDL renderer on the graphics processor, synchronised with the display's
// refresh: the screen's colours go into a 320 x 200 texture, which is enlarged by a whole
// factor (each pixel a block of one colour) into a second texture, which is then smoothly
// scaled to the 4:3 rectangle: the picture SharpScaler draws on the processor. The processor
// only converts the attributes of the parts that changed.

#include <memory>

#include "host/picture/palette_lookup.h"
#include "host/picture/present_layout.h"
#include "host/sdl/presenter.h"
#include "host/sdl/sdl_handles.h"

namespace boxel {

class GpuPresenter final : public Presenter {
 public:
  // A presenter for the window, or nothing when no renderer on a graphics processor can be
  // had (a renderer that draws on the processor does not count). The window may have been
  // re-created for the renderer's use; on nothing, the caller should create it afresh.
  static std::unique_ptr<GpuPresenter> create(SDL_Window* window);
  ~GpuPresenter() override;

  // The rectangles of the screen uploaded in one present, at most.
  static constexpr int kMostRects = 8;

  void fit() override;
  void draw(const Screen* screen, const Damage& changed) override;
  void reset() override;

 private:
  explicit GpuPresenter(RendererHandle renderer);
  bool createSource();
  void destroyTextures();
  void upload(const Screen& screen, const PixelRect& rect);
  void drawOverlayTexture();

  // Declared first so that it goes last: the textures belong to it.
  RendererHandle renderer_;
  TextureHandle source_;     // 320 x 200, the screen's colours
  TextureHandle prescaled_;  // the source enlarged by factor_, each pixel a block
  TextureHandle overlay_;    // the overlay's box, when there is text to show
  PixelRect overlayBox_;     // its size and place
  Damage pending_;           // the changes to upload, joined into a few rectangles
  int factor_ = 0;
  int maxFactor_ = 1;          // what the renderer's largest texture allows
  bool holdsPicture_ = false;  // the textures hold the screen last drawn
  PixelRect picture_;
  PaletteLookup lookup_{};
};

}  // namespace boxel
