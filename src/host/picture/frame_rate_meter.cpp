#include "host/picture/frame_rate_meter.h"

namespace boxel {

void FrameRateMeter::frameBegins() {
  if (keyWait_) {
    keyWait_ = false;
    measuring_ = false;
    pictures_ = frames_ = 0;
  }
  ++frames_;
}

bool FrameRateMeter::pictureShown(double nowMs) {
  if (keyWait_) return false;
  // The measure starts at a picture: the frames and pictures counted are those after it.
  if (!measuring_) {
    measuring_ = true;
    start_ = nowMs;
    pictures_ = frames_ = 0;
    return false;
  }
  ++pictures_;
  const double elapsed = nowMs - start_;
  if (elapsed < kPeriodMs) return false;
  formatFrameRates(frames_ * 1000.0 / elapsed, pictures_ * 1000.0 / elapsed, text_);
  pictures_ = frames_ = 0;
  start_ = nowMs;
  return true;
}

bool FrameRateMeter::keyWaitBegins() {
  if (keyWait_) return false;
  keyWait_ = true;
  if (text_[0] == '\0') return false;
  formatFrameRates(0, 0, text_);
  return true;
}

}  // namespace boxel
