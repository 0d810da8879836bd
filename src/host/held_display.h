#pragma once
// A display that shows nothing until it is released. Screensaver mode keeps the title screen
// off the window this way: the program's flow is unchanged (the title is printed to the
// screen and the palette built), but the first picture presented is the drawing's.

#include <memory>
#include <utility>

#include "app/pass_observer.h"
#include "console/display.h"

namespace boxel {

class HeldDisplay final : public Display, public PassObserver {
 public:
  explicit HeldDisplay(std::unique_ptr<Display> shown) : shown_(std::move(shown)) {}

  // Presents go through from the first pass of the frame loop on.
  void passBegins(std::uint64_t) override { held_ = false; }
  bool held() const { return held_; }

  void enterGraphics() override { shown_->enterGraphics(); }
  void leaveGraphics() override { shown_->leaveGraphics(); }
  void restore() override { shown_->restore(); }
  void present(const Screen& screen) override {
    if (!held_) shown_->present(screen);
  }
  void pumpEvents(KeyQueue& keys) override { shown_->pumpEvents(keys); }
  void waitEvents(int timeoutMs) override { shown_->waitEvents(timeoutMs); }
  double refreshRate() const override { return shown_->refreshRate(); }
  bool closeRequested() const override { return shown_->closeRequested(); }
  // The console records its changes for the window's display while the picture is held as
  // after: without the record every present would send the whole picture.
  Damage* damageRecord() override { return shown_->damageRecord(); }

 private:
  std::unique_ptr<Display> shown_;
  bool held_ = true;
};

}  // namespace boxel
