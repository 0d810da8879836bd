#pragma once
// A display that also records what it shows: every picture presented on the graphics screen
// is handed to a GIF recording, at most 70 a second (one VGA refresh), timed by the machine's
// monotonic clock. Everything else goes straight to the display it wraps.

#include <chrono>
#include <memory>

#include "base/clock.h"
#include "host/displays/wrapped_display.h"
#include "host/recording/gif_recording.h"

namespace boxel {

class RecordingDisplay final : public WrappedDisplay {
 public:
  static constexpr Clocks kShortestInterval = static_cast<Clocks>(kClocksPerSecond / kVgaRefreshRate);

  explicit RecordingDisplay(std::unique_ptr<Display> shown);

  // Starts handing pictures to `recording`; nullptr stops it.
  void record(GifRecording* recording) { recording_ = recording; }
  // Clocks of real time since this display was made.
  Clocks now() const;

  void present(const Screen& screen) override;

 private:
  GifRecording* recording_ = nullptr;
  std::chrono::steady_clock::time_point start_;
  bool anyCaptured_ = false;
  Clocks lastCapture_ = 0;
};

}  // namespace boxel
