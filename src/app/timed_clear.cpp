// Timed clearing: the timer event is armed at rearmPoint, and its handler wipes the screen to
// a new background with new boxes, picks the next interval and resumes at rearmPoint.

#include "app/boxel_program.h"
#include "base/errors.h"

namespace boxel {
namespace {

void timedClearHandler(void* program) { static_cast<BoxelProgram*>(program)->onTimedClear(); }

}  // namespace

void BoxelProgram::chooseClearInterval() {
  state_.clearInterval = roundToInt(static_cast<double>(services_.random.nextRandom()) * 90 + 30);
}

void BoxelProgram::rearmPoint() {
  services_.timer.checkEvents();
  services_.timer.arm(state_.clearInterval, timedClearHandler, this);
  services_.timer.on();
}

void BoxelProgram::exitPoint() { services_.timer.checkEvents(); }

void BoxelProgram::onTimedClear() {
  services_.timer.checkEvents();  // its own check point; delivers nothing while the event is held
  newBackground(pattern_);
  newBoxes(pattern_);
  chooseClearInterval();
  throw ResumeAtRearmPoint{};
}

}  // namespace boxel
