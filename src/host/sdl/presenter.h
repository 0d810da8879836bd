#pragma once
// Puts the screen's picture into the window: through the graphics processor when there is one,
// otherwise on the processor into the window's own pixel buffer.

#include "console/damage.h"
#include "console/screen.h"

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
};

}  // namespace boxel
