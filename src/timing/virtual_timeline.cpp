#include "timing/virtual_timeline.h"

#include <algorithm>

#include "base/errors.h"
#include "base/signals.h"

namespace boxel {
namespace {
// A headless run looks for a stop signal at least once per this much virtual time: about a
// frame, so that a run slowed down by its outputs (a large GIF) still stops within moments.
constexpr Clocks kSignalCheckInterval = kClocksPerSecond / 100;

void endIfSignalled() {
  if (int signal = stopSignal()) throw RunEnded{signal};
}
}  // namespace

VirtualTimeline::VirtualTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, KeyLog* log)
    : clock_(clock),
      keys_(keys),
      script_(script),
      entry_(keys, clock, log) {
  scheduleAttention();
}

void VirtualTimeline::scheduleAttention() {
  Clocks next = clock_.now + kSignalCheckInterval;
  if (!script_.exhausted()) next = std::min(next, script_.nextMoment());
  clock_.attentionAt = std::min(next, limitMoment());
}

void VirtualTimeline::attend() {
  endIfSignalled();
  endAtLimit(clock_.now);
  script_.feedUpTo(clock_.now, entry_);
  scheduleAttention();
}

void VirtualTimeline::awaitKey() {
  endIfSignalled();
  script_.feedUpTo(clock_.now, entry_);
  if (keys_.empty()) {
    // Nothing typed and nothing to come: the run is over.
    if (script_.exhausted()) throw RunEnded{};
    clock_.now = std::max(clock_.now, std::min(script_.nextMoment(), limitMoment()));
    endAtLimit(clock_.now);
    script_.feedUpTo(clock_.now, entry_);
  }
  scheduleAttention();
}

void VirtualTimeline::passUntil(Clocks moment) {
  endIfSignalled();
  clock_.now = std::max(clock_.now, std::min(moment, limitMoment()));
  endAtLimit(clock_.now);
  // Keys that came due during the wait are found by the next poll.
  scheduleAttention();
}

void VirtualTimeline::pollsStuck() {
  if (keys_.empty() && script_.exhausted()) throw RunEnded{};
}

}  // namespace boxel
