#pragma once
// Puts the screen's picture into the window. The display picks one of three, in this order:
// - GpuPresenter (gpu_presenter.h): through an SDL renderer on the graphics processor;
// - WaylandShmPresenter (wayland_shm_presenter.h): on the processor, on Wayland, into
//   shared-memory buffers of Boxel's own handed to the compositor;
// - CpuPresenter (cpu_presenter.h): on the processor, into a buffer shared with the X server
//   (x11_shared_image.h) where it offers one, else into the window's own pixel buffer from SDL.

#include <algorithm>
#include <string_view>

#include "console/damage.h"
#include "console/screen.h"
#include "host/picture/overlay_text.h"

namespace boxel {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Follows a new size of the window's drawing area.
  virtual void fit() = 0;
  // Shows the screen in its 4:3 rectangle on black, or all black when screen is null.
  // `changed`: the parts of the screen that are not what this presenter last drew, whose
  // colours must be made again; empty when only the window needs drawing again.
  virtual void draw(const Screen* screen, const Damage& changed) = 0;
  // The graphics device lost everything it held; make it again.
  virtual void reset() {}
  // Part of the window was uncovered and must be drawn again at the next draw.
  virtual void exposed() {}
  // True when the window system told of a change that needs fit() (a new scale of the output
  // the window is on) without a new size of the window.
  virtual bool refitDue() { return false; }
  // True while the presenter holds a change that the window does not show yet: a presenter
  // that sends a picture only when the window system asks for one keeps changes until then,
  // and draw() must be called again (with no new changes, if there are none) to send them.
  virtual bool behind() const { return false; }
  // True when the last draw() sent a picture to the window (one that holds changes back for
  // the window system's call may have sent none).
  virtual bool sentPicture() const { return true; }
  // Text shown over the picture from the next draw on (empty: none).
  void setOverlay(std::string_view text) {
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(kOverlayColumns));
    if (std::string_view(overlay_, overlayLength_) == text.substr(0, length)) return;
    text.copy(overlay_, length);
    overlayLength_ = length;
    overlayChanged_ = true;
  }

 protected:
  std::string_view overlay() const { return {overlay_, overlayLength_}; }
  char overlay_[kOverlayColumns] = {};
  std::size_t overlayLength_ = 0;
  bool overlayChanged_ = false;  // the text changed since the presenter last drew it
};

}  // namespace boxel
