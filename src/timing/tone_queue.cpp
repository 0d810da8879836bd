#include "timing/tone_queue.h"

#include <algorithm>

namespace boxel {

StepOutcome engineStep(ToneQueue& queue) {
  ++queue.steps;
  if (queue.remaining > 0) {
    --queue.remaining;
    if (queue.remaining > 0) return {};
  }
  if (queue.waiting == 0) {
    queue.running = false;
    return {StepOutcome::kStop, 0};
  }
  const ToneEntry entry = queue.entries[queue.head];
  queue.head = (queue.head + 1) % kToneQueueCapacity;
  queue.remaining = entry.length;
  --queue.waiting;
  return {StepOutcome::kLoad, entry.divisor};
}

bool appendTone(ToneQueue& queue, ToneEntry entry) {
  if (queue.waiting >= kToneQueueCapacity) return false;
  queue.entries[(queue.head + queue.waiting) % kToneQueueCapacity] = entry;
  ++queue.waiting;
  return true;
}

void startEngine(ToneQueue& queue) {
  queue.steps = 0;
  queue.running = true;
}

void clearTones(ToneQueue& queue) {
  queue.running = false;
  queue.waiting = 0;
  queue.remaining = 0;
  queue.head = 0;
}

std::uint64_t stepsUntil(const ToneQueue& queue, int maxWaiting, int maxRemaining) {
  int waiting = queue.waiting;
  int remaining = queue.remaining;
  if (!queue.running) waiting = remaining = 0;
  int next = queue.head;
  std::uint64_t steps = 0;
  // Whole tones at a time: within a tone only the remaining count moves, one per step.
  while (waiting > maxWaiting || remaining > maxRemaining) {
    if (remaining > 1) {
      // Down to the remaining count waited for, or to the tone's last step when a take is.
      const int target = waiting <= maxWaiting ? std::max(maxRemaining, 1) : 1;
      steps += static_cast<std::uint64_t>(remaining - target);
      remaining = target;
      continue;
    }
    // This step ends the tone (or is the first after a start) and takes the next entry.
    ++steps;
    if (waiting == 0) return steps;
    remaining = queue.entries[next].length;
    next = (next + 1) % kToneQueueCapacity;
    --waiting;
  }
  return steps;
}

}  // namespace boxel
