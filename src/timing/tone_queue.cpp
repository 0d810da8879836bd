#include "timing/tone_queue.h"

#include <algorithm>

namespace boxel {

StepOutcome engineStep(ToneQueue& queue) {
  queue.steps.store(queue.steps.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  std::uint16_t remaining = queue.remaining.load(std::memory_order_relaxed);
  if (remaining > 0) {
    --remaining;
    queue.remaining.store(remaining, std::memory_order_release);
    if (remaining > 0) return {};
  }
  std::uint16_t waiting = queue.waiting.load(std::memory_order_relaxed);
  if (waiting == 0) {
    queue.running.store(false, std::memory_order_release);
    return {StepOutcome::kStop, 0};
  }
  const ToneEntry entry = queue.entries[queue.head];
  queue.head = (queue.head + 1) % kToneQueueCapacity;
  queue.remaining.store(entry.length, std::memory_order_release);
  queue.waiting.store(waiting - 1, std::memory_order_release);
  return {StepOutcome::kLoad, entry.divisor};
}

bool appendTone(ToneQueue& queue, ToneEntry entry) {
  const int waiting = queue.waiting.load(std::memory_order_relaxed);
  if (waiting >= kToneQueueCapacity) return false;
  queue.entries[(queue.head + waiting) % kToneQueueCapacity] = entry;
  queue.waiting.store(static_cast<std::uint16_t>(waiting + 1), std::memory_order_release);
  return true;
}

void startEngine(ToneQueue& queue) {
  queue.steps.store(0, std::memory_order_release);
  queue.starts.fetch_add(1, std::memory_order_acq_rel);
  queue.running.store(true, std::memory_order_release);
}

void clearTones(ToneQueue& queue) {
  queue.running.store(false, std::memory_order_release);
  queue.waiting.store(0, std::memory_order_release);
  queue.remaining.store(0, std::memory_order_release);
  queue.head = 0;
}

std::uint64_t stepsUntil(const ToneQueue& queue, int maxWaiting, int maxRemaining) {
  int waiting = queue.waiting.load(std::memory_order_relaxed);
  int remaining = queue.remaining.load(std::memory_order_relaxed);
  if (!queue.running.load(std::memory_order_relaxed)) waiting = remaining = 0;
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
