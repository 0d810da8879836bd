/*
 * Runs the tone queue's steps from the program clock: catchUp performs, under the queue lock,
 * every step due by now and tells an optional listener of generator changes, while an optional
 * follower hears each queue change. started() fixes the step origin, and awaitStep moves the
 * timeline to a step's clock.
 */
#include "timing/clock_tone_engine.h"

#include <mutex>

namespace boxel {

ClockToneEngine::ClockToneEngine(ToneQueue& queue, RunClock& clock, Timeline& timeline,
                                 GeneratorListener* listener, QueueFollower* follower)
    : queue_(queue), clock_(clock), timeline_(timeline), listener_(listener), follower_(follower) {}

void ClockToneEngine::catchUp() {
  std::lock_guard hold(queue_.lock);
  while (queue_.running.load(std::memory_order_relaxed)) {
    // With start 10000 and two steps taken, step 3 falls at 10000 + 3 x 2048 = 16144, so a clock
    // of 16000 stops here.
    const std::uint64_t step = queue_.steps.load(std::memory_order_relaxed) + 1;
    const Clocks at = stepClock(step);
    if (at > clock_.now) break;
    const StepOutcome outcome = engineStep(queue_);
    if (outcome.kind == StepOutcome::kContinue) continue;
    const std::uint16_t divisor = outcome.kind == StepOutcome::kLoad ? outcome.divisor : 0;
    sounding_ = divisor != 0;
    // Reported at the step's own clock, not now, so a late catch-up keeps exact times.
    if (listener_ != nullptr) listener_->generatorSet(at, divisor);
  }
}

void ClockToneEngine::started() {
  start_ = clock_.now;
  if (follower_ != nullptr) follower_->started(clock_.now);
}

void ClockToneEngine::appended(ToneEntry entry) {
  if (follower_ != nullptr) follower_->appended(clock_.now, entry);
}

void ClockToneEngine::awaitStep(std::uint64_t step) {
  if (queue_.running.load(std::memory_order_relaxed)) timeline_.passUntil(stepClock(step));
  catchUp();
}

void ClockToneEngine::stopped() {
  if (follower_ != nullptr) follower_->cleared(clock_.now);
  // Only a loaded tone is turned off, so repeated stops report nothing more.
  if (!sounding_) return;
  sounding_ = false;
  if (listener_ != nullptr) listener_->generatorSet(clock_.now, 0);
}

}  // namespace boxel
