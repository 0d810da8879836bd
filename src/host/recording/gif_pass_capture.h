#pragma once
// A headless run's recording: the screen as it stands at the top of passes 1, 1 + N,
// 1 + 2N, ..., timed by the run's own (virtual) clock.

#include <cstdint>

#include "app/pass_observer.h"
#include "base/clock.h"
#include "console/screen.h"
#include "host/recording/gif_recording.h"

namespace boxel {

class GifPassCapture final : public PassObserver {
 public:
  GifPassCapture(GifRecording& recording, const RunClock& clock, const Screen& screen, std::uint64_t every)
      : recording_(recording),
        clock_(clock),
        screen_(screen),
        every_(every > 0 ? every : 1) {}

  void passBegins(std::uint64_t passNumber) override {
    if ((passNumber - 1) % every_ == 0) recording_.capture(screen_, clock_.now);
  }

 private:
  GifRecording& recording_;
  const RunClock& clock_;
  const Screen& screen_;
  std::uint64_t every_;
};

}  // namespace boxel
