#include "host/real_timeline.h"

#include <algorithm>

#include "base/errors.h"
#include "base/signals.h"

namespace boxel {
namespace {
// Idle waits (a key wait, a tone wait on the sound device) never sleep longer than this.
constexpr Clocks kLongestSleep = kClocksPerSecond / 50;  // 20 ms

int millisecondsOf(Clocks clocks) { return static_cast<int>(clocks * 1000 / kClocksPerSecond); }
}  // namespace

RealTimeline::RealTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, Display& display,
                           const Screen& screen)
    : clock_(clock),
      keys_(keys),
      script_(script),
      display_(display),
      screen_(screen),
      start_(std::chrono::steady_clock::now()),
      refreshPeriod_(kClocksPerSecond / 60) {
  clock_.attentionAt = clock_.now;
}

Clocks RealTimeline::realNow() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Split into whole seconds and the rest so the product cannot overflow 64 bits.
  const auto ns = static_cast<Clocks>(nanoseconds);
  return ns / 1'000'000'000u * kClocksPerSecond + ns % 1'000'000'000u * kClocksPerSecond / 1'000'000'000u;
}

Clocks RealTimeline::serviceHost() {
  if (int signal = stopSignal()) throw RunEnded{signal};
  display_.pumpEvents(keys_);
  if (display_.closeRequested()) throw RunEnded{};
  const Clocks real = realNow();
  script_.feedUpTo(real, keys_);
  if (real >= nextRefresh_) {
    const double rate = display_.refreshRate();
    refreshPeriod_ = static_cast<Clocks>(static_cast<double>(kClocksPerSecond) / (rate > 0 ? rate : 60.0));
    display_.present(screen_);
    nextRefresh_ += refreshPeriod_;
    if (nextRefresh_ <= real) nextRefresh_ = real + refreshPeriod_;
  }
  return real;
}

void RealTimeline::sleepToward(Clocks until) {
  const Clocks real = realNow();
  if (until <= real) return;
  Clocks wake = std::min(until, std::max(nextRefresh_, real + 1));
  if (!script_.exhausted()) wake = std::min(wake, std::max(script_.nextMoment(), real + 1));
  const int ms = millisecondsOf(wake - real);
  display_.waitEvents(ms > 0 ? ms : 1);
}

void RealTimeline::attend() {
  Clocks real = serviceHost();
  // Ahead of real time by a millisecond or more: sleep it off.
  while (clock_.now > real + kClocksPerSecond / 1000) {
    sleepToward(clock_.now);
    real = serviceHost();
  }
  scheduleAttention();
}

void RealTimeline::scheduleAttention() {
  // The program runs up to one display refresh ahead of real time before it looks at the host
  // again, so it wakes about once per refresh. A key typed meanwhile wakes the wait at once
  // and is found by the first poll after it.
  clock_.attentionAt = clock_.now + refreshPeriod_;
}

void RealTimeline::awaitKey() {
  for (;;) {
    const Clocks real = serviceHost();
    if (!keys_.empty()) break;
    sleepToward(real + kLongestSleep);
  }
  clock_.now = std::max(clock_.now, realNow());
  scheduleAttention();
}

void RealTimeline::passUntil(Clocks moment) {
  for (Clocks real = serviceHost(); real < moment; real = serviceHost()) sleepToward(moment);
  clock_.now = std::max(clock_.now, moment);
}

void RealTimeline::passRealTime() {
  const Clocks real = serviceHost();
  sleepToward(real + kClocksPerSecond / 1000);
  clock_.now = std::max(clock_.now, realNow());
}

}  // namespace boxel
