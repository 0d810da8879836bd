#pragma once
// How time passes in a run. A headless run moves a virtual clock only by polls, key waits and
// tone waits; a real run keeps the same clock in step with the machine's monotonic clock,
// sleeping when ahead and presenting the picture while it sleeps.

#include <limits>

#include "base/clock.h"

namespace boxel {

// What ends a run at a moment of its clock that it cannot go beyond: an output that could not
// hold more (a WAV file's 32-bit sizes).
class RunLimit {
 public:
  virtual ~RunLimit() = default;
  // Ends the run: throws what the output that cannot go on says.
  [[noreturn]] virtual void reached() = 0;
};

class Timeline {
 public:
  virtual ~Timeline() = default;

  // Ends the run at clock `moment`: the first look at the clock on or past it calls
  // limit.reached(), and no wait goes beyond it. The last limit set holds.
  void limitAt(Clocks moment, RunLimit& limit) {
    limitMoment_ = moment;
    limit_ = &limit;
  }

  // Called by a key read when clock.now has reached clock.attentionAt: feeds the scripted and
  // typed keys that are due, keeps real time, presents, and sets the next attentionAt.
  virtual void attend() = 0;

  // Called by waitKey with an empty key queue: returns once a key may be in the queue.
  // Throws RunEnded when none can come any more (headless run, script exhausted).
  virtual void awaitKey() = 0;

  // A wait on the program's own clock (a busy wait of playTone for a tone engine step):
  // returns with clock.now >= moment.
  virtual void passUntil(Clocks moment) = 0;

  // The poll loop has reached the size where only a key can end it. A headless run whose
  // script has no key left ends here (throws RunEnded); otherwise this returns at once.
  virtual void pollsStuck() = 0;

 protected:
  // The moment the run may not pass (never, without a limit).
  Clocks limitMoment() const { return limitMoment_; }
  // Calls the limit when the clock has reached it.
  void endAtLimit(Clocks now) {
    if (limit_ != nullptr && now >= limitMoment_) limit_->reached();
  }

 private:
  Clocks limitMoment_ = std::numeric_limits<Clocks>::max();
  RunLimit* limit_ = nullptr;
};

}  // namespace boxel
