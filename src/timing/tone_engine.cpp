/*
 * Performs the tone queue's steps at clocks counted from the start, catching up whenever asked. It
 * reports each change of the generator to an optional listener, at the step's own clock, and each
 * queue change to an optional follower.
 */
#include "timing/tone_engine.h"

namespace boxel {

ToneEngine::ToneEngine(ToneQueue& queue, RunClock& clock, Timeline& timeline, GeneratorListener* listener,
                       QueueFollower* follower)
    : queue_(queue),
      clock_(clock),
      timeline_(timeline),
      listener_(listener),
      follower_(follower) {}

void ToneEngine::catchUp() {
  while (queue_.running) {
    const Clocks at = stepClock(queue_.steps + 1);
    if (at > clock_.now) break;
    const StepOutcome outcome = engineStep(queue_);
    // A kContinue outcome changes no divisor, so sounding_ and the listener are left alone.
    if (outcome.kind == StepOutcome::kContinue) continue;
    const std::uint16_t divisor = outcome.kind == StepOutcome::kLoad ? outcome.divisor : 0;
    sounding_ = divisor != 0;
    if (listener_ != nullptr) listener_->generatorSet(at, divisor);
  }
}

void ToneEngine::started() {
  start_ = clock_.now;
  if (follower_ != nullptr) follower_->started(clock_.now);
}

void ToneEngine::appended(ToneEntry entry) {
  if (follower_ != nullptr) follower_->appended(clock_.now, entry);
}

void ToneEngine::awaitStep(std::uint64_t step) {
  // A stopped engine takes no more steps, so only a running one moves the timeline.
  if (queue_.running) timeline_.passUntil(stepClock(step));
  catchUp();
}

void ToneEngine::stopped() {
  if (follower_ != nullptr) follower_->cleared(clock_.now);
  if (!sounding_) return;
  sounding_ = false;
  if (listener_ != nullptr) listener_->generatorSet(clock_.now, 0);
}

}  // namespace boxel
