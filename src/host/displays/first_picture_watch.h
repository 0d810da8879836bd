#pragma once
// A display that stands in front of another and, once the first picture has been presented,
// runs a task it was given: work that would otherwise keep the first picture from the screen
// (opening the sound device can take a tenth of a second on a machine without a sound card).

#include <functional>
#include <memory>
#include <utility>

#include "host/displays/wrapped_display.h"

namespace boxel {

class FirstPictureWatch final : public WrappedDisplay {
 public:
  FirstPictureWatch(std::unique_ptr<Display> shown, std::function<void()> afterFirst)
      : WrappedDisplay(std::move(shown)),
        afterFirst_(std::move(afterFirst)) {}

  void present(const Screen& screen) override {
    WrappedDisplay::present(screen);
    if (!afterFirst_) return;
    const std::function<void()> task = std::move(afterFirst_);
    afterFirst_ = nullptr;
    task();
  }

 private:
  std::function<void()> afterFirst_;
};

}  // namespace boxel
