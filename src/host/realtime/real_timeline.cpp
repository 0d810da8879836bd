#include "host/realtime/real_timeline.h"

#include <algorithm>
#include <limits>

#include "base/errors.h"
#include "base/signals.h"

namespace boxel {
namespace {

constexpr Clocks kNever = std::numeric_limits<Clocks>::max();
// A refresh counts as due this close before its moment, so that a wake-up a little early
// presents instead of sleeping again for a fraction of a millisecond.
constexpr Clocks kRefreshSlack = kClocksPerSecond / 1000;

void endIfSignalled() {
  if (int signal = stopSignal()) throw RunEnded{signal};
}

// A sleep of at least the span, in whole milliseconds (waking early would only sleep again).
int millisecondsFor(Clocks clocks) {
  const Clocks ms = (clocks * 1000 + kClocksPerSecond - 1) / kClocksPerSecond;
  return static_cast<int>(std::min<Clocks>(std::max<Clocks>(ms, 1), 1'000'000));
}

}  // namespace

RealTimeline::RealTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, Display& display, const Screen& screen,
                           KeyLog* log, const MonotonicSource& realTime)
    : clock_(clock),
      keys_(keys),
      script_(script),
      display_(display),
      screen_(screen),
      entry_(keys, clock, log),
      pace_(realTime) {
  clock_.attentionAt = clock_.now;
  pace_.setReach(clock_.now + kLongestLag);
}

Clocks RealTimeline::refreshPeriod() const {
  const double rate = display_.refreshRate();
  return static_cast<Clocks>(static_cast<double>(kClocksPerSecond) / (rate > 0 ? rate : kAssumedRefreshRate));
}

void RealTimeline::pump() {
  display_.pumpEvents(pumped_);
  if (display_.closeRequested()) throw RunEnded{};
  if (pumped_.empty()) return;
  const Clocks arrival = pace_.now();
  while (!pumped_.empty()) {
    const Key key = pumped_.pop();
    // More typed keys than the queue could ever take are dropped, as a full queue drops them.
    if (typedCount_ == typed_.size()) continue;
    typed_[(typedHead_ + typedCount_) % typed_.size()] = {key, arrival};
    ++typedCount_;
  }
}

void RealTimeline::admitDueKeys() {
  script_.feedUpTo(clock_.now, entry_);
  while (typedCount_ > 0 && typed_[typedHead_].arrival <= clock_.now) {
    entry_.push(typed_[typedHead_].key);
    typedHead_ = (typedHead_ + 1) % typed_.size();
    --typedCount_;
  }
}

void RealTimeline::scheduleAttention() {
  Clocks at = runTo_;
  if (!script_.exhausted()) at = std::min(at, script_.nextMoment());
  if (typedCount_ > 0) at = std::min(at, typed_[typedHead_].arrival);
  clock_.attentionAt = std::min(at, limitMoment());
}

void RealTimeline::presentIfDue(Clocks paced) {
  if (paced + kRefreshSlack < nextRefresh_) return;
  display_.present(screen_);
  const Clocks period = refreshPeriod();
  nextRefresh_ += period;
  if (nextRefresh_ <= paced) nextRefresh_ = paced + period;
}

void RealTimeline::sleepUntil(Clocks paced, Clocks until) {
  display_.waitEvents(until == kNever ? -1 : millisecondsFor(until - paced));
  endIfSignalled();
  pump();
}

Clocks RealTimeline::pacedNow() {
  const Clocks paced = pace_.now();
  if (paced - std::min(paced, clock_.now) <= kLongestLag) return paced;
  // Behind by more than the longest lag allowed (the program was held up: a stall, a stopped
  // process, a busy machine): the rest is given up, and whatever was timed by the paced time
  // moves back with it, so that the keys typed meanwhile are due now rather than as far ahead
  // as the lag was long.
  const Clocks lost = paced - clock_.now - kLongestLag;
  pace_.fallBehind(lost);
  for (std::size_t i = 0; i < typedCount_; ++i) {
    Clocks& arrival = typed_[(typedHead_ + i) % typed_.size()].arrival;
    arrival -= std::min(arrival, lost);
  }
  return paced - lost;
}

void RealTimeline::keepPace() {
  Clocks paced = pacedNow();
  // One pump per wake-up: here when a refresh is due (a program behind real time does not
  // sleep), otherwise after each sleep below.
  if (paced + kRefreshSlack >= nextRefresh_) {
    pump();
    paced = pacedNow();
  }
  presentIfDue(paced);
  // Caught up with the paced time: sleep until the next refresh, or sooner for a scripted key
  // (so that it enters when real time reaches it) or input.
  while (clock_.now >= paced) {
    Clocks wake = nextRefresh_;
    if (!script_.exhausted()) wake = std::min(wake, std::max(script_.nextMoment(), paced + 1));
    sleepUntil(paced, wake);
    paced = pacedNow();
    presentIfDue(paced);
  }
  runTo_ = paced;
  pace_.setReach(runTo_ + kLongestLag);
}

void RealTimeline::attend() {
  endIfSignalled();
  endAtLimit(clock_.now);
  // A key due by now is the program's to act on before any sleep: it enters at once, and real
  // time is kept at the next look once the queue is empty.
  admitDueKeys();
  if (clock_.now >= runTo_ && keys_.empty()) keepPace();
  admitDueKeys();
  scheduleAttention();
}

void RealTimeline::awaitKey() {
  endIfSignalled();
  // The wait moves the program clock to the moment a key comes, however late: it follows real
  // time wherever it goes, and gives up no lag.
  pace_.setReach(RealPace::kUnbounded);
  for (;;) {
    endAtLimit(clock_.now);
    admitDueKeys();
    if (!keys_.empty()) break;
    // The next key to come: the script's, or one typed but not yet due (it arrived ahead of
    // the program clock). The wait moves the program clock to it, as a headless run's does.
    Clocks next = kNever;
    if (!script_.exhausted()) next = script_.nextMoment();
    if (typedCount_ > 0) next = std::min(next, typed_[typedHead_].arrival);
    next = std::min(next, limitMoment());
    const Clocks paced = pace_.now();
    if (next <= paced) {
      clock_.now = std::max(clock_.now, next);
      continue;
    }
    // Nothing can change until then: show the picture as it stands and sleep without any
    // periodic wake-up. A key typed meanwhile arrives at the paced time it wakes the wait at,
    // and the program clock moves to that time (it never moves back).
    display_.keyWaitBegins();
    display_.present(screen_);
    try {
      sleepUntil(paced, next);
    } catch (const RunEnded&) {
      // Ended in the wait (a signal, the window closed): the wait lasted until now, and what
      // is recorded of the run (the tones) lasts as long.
      clock_.now = std::max(clock_.now, pace_.now());
      throw;
    }
  }
  runTo_ = std::max(runTo_, clock_.now);
  pace_.setReach(runTo_ + kLongestLag);
  nextRefresh_ = std::max(nextRefresh_, pace_.now());
  scheduleAttention();
}

void RealTimeline::passUntil(Clocks moment) {
  endIfSignalled();
  // A tone wait: real time catches up with the moment, then the clock stands on it. Keys that
  // arrive meanwhile enter at the next look, as a headless run's scripted keys do. Lag beyond
  // the moment is given up at that look.
  pace_.setReach(std::max(runTo_, moment) + kLongestLag);
  for (Clocks paced = pace_.now(); paced < moment; paced = pace_.now()) {
    presentIfDue(paced);
    sleepUntil(paced, std::min(moment, nextRefresh_));
  }
  clock_.now = std::max(clock_.now, moment);
  endAtLimit(clock_.now);
  scheduleAttention();
}

}  // namespace boxel
