#include "timing/timer_event.h"

#include <string>

#include "base/errors.h"

namespace boxel {

void TimerEvent::countTicks() {
  const Clocks tick = clock_.now / kClocksPerTick;
  const Clocks elapsed = tick - ticksSeen_;
  ticksSeen_ = tick;
  if (state_ == State::Off || elapsed == 0 || interval_ == 0) return;
  if (elapsed < countdown_) {
    countdown_ -= static_cast<std::uint32_t>(elapsed);
    return;
  }
  // The countdown reached 0 at least once; each time it restarted at the full interval, and
  // any number of occurrences collapse into the one pending flag.
  pending_ = true;
  const Clocks beyond = (elapsed - countdown_) % interval_;
  countdown_ = interval_ - static_cast<std::uint32_t>(beyond);
}

void TimerEvent::arm(std::int32_t seconds, Handler handler, void* context) {
  if (seconds < 1 || seconds > 86400)
    illegalFunctionCall("armTimerEvent", "interval of " + std::to_string(seconds) + " seconds is outside 1 to 86400");
  countTicks();
  handler_ = handler;
  context_ = context;
  interval_ = ticksFor(seconds);
  countdown_ = interval_;
}

void TimerEvent::on() {
  countTicks();
  if (state_ == State::Off) countdown_ = interval_;
  state_ = State::On;
}

void TimerEvent::off() {
  countTicks();
  state_ = State::Off;
  pending_ = false;
}

void TimerEvent::checkEvents() {
  if (!delivering_) return;
  countTicks();
  if (!pending_ || state_ != State::On || handler_ == nullptr) return;
  pending_ = false;
  state_ = State::Held;
  // However the handler ends (return, or resuming at a named point by unwinding), the hold
  // ends with it; a handler that switched the event off leaves it off.
  struct EndHold {
    TimerEvent& event;
    ~EndHold() {
      if (event.state_ == State::Held) event.state_ = State::On;
    }
  } endHold{*this};
  handler_(context_);
}

}  // namespace boxel
