#include "host/recording/recording_display.h"

namespace boxel {

RecordingDisplay::RecordingDisplay(std::unique_ptr<Display> shown)
    : WrappedDisplay(std::move(shown)),
      start_(std::chrono::steady_clock::now()) {}

Clocks RecordingDisplay::now() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return clocksFromNanoseconds(
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
}

void RecordingDisplay::present(const Screen& screen) {
  // The picture reaches the user first; recording it comes after.
  shown().present(screen);
  if (!recording_ || screen.mode != ScreenMode::Graphics) return;
  const Clocks moment = now();
  // Displays faster than a VGA refresh add frames nobody could see in the animation.
  if (anyCaptured_ && moment - lastCapture_ < kShortestInterval) return;
  recording_->capture(screen, moment);
  anyCaptured_ = true;
  lastCapture_ = moment;
}

}  // namespace boxel
