#pragma once
// A display that shows nothing until it is released. Screensaver mode keeps the title screen
// off the window this way: the program's flow is unchanged (the title is printed to the
// screen and the palette built), but the first picture presented is the drawing's.

#include <memory>
#include <utility>

#include "app/pass_observer.h"
#include "host/displays/wrapped_display.h"

namespace boxel {

class HeldDisplay final : public WrappedDisplay, public PassObserver {
 public:
  explicit HeldDisplay(std::unique_ptr<Display> shown) : WrappedDisplay(std::move(shown)) {}

  // Presents go through from the first pass of the frame loop on.
  void passBegins(std::uint64_t) override { held_ = false; }
  bool held() const { return held_; }

  // The console records its changes in the window's record while the title is held back too:
  // the first picture let through sends everything drawn since the window opened.
  void present(const Screen& screen) override {
    if (!held_) WrappedDisplay::present(screen);
  }

 private:
  bool held_ = true;
};

}  // namespace boxel
