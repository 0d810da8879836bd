#pragma once
// What --fps shows over the picture, kept the same way by every display that shows it: the
// drawing's frames and the pictures presented per second, measured over a second at a time,
// and 0.0 fps, 0.0 pictures/s as soon as the program waits for a key (the title, an Enter
// pause), where the drawing stands still; the measure starts afresh with the first frame after
// the wait, so the wait never lowers the next figures.

#include "host/picture/overlay_text.h"

namespace boxel {

class FrameRateMeter {
 public:
  // How long each measure lasts, in milliseconds.
  static constexpr double kPeriodMs = 1000;

  // A frame of the drawing begins (a pass of the frame loop).
  void frameBegins();
  // A new picture is presented at nowMs (any clock counting milliseconds). True when the text
  // changed: a second's measure is done. Pictures presented in a key wait are not counted.
  bool pictureShown(double nowMs);
  // The program waits for a key. True when the text changed: it read rates, and now reads zero.
  bool keyWaitBegins();

  // Empty until the first second is measured.
  const char* text() const { return text_; }

 private:
  char text_[kOverlayColumns + 1] = {};
  bool measuring_ = false;  // a measure has begun, at start_
  double start_ = 0;
  int pictures_ = 0;  // pictures presented since start_
  int frames_ = 0;    // frames of the drawing begun since start_
  bool keyWait_ = false;
};

}  // namespace boxel
