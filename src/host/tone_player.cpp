#include "host/tone_player.h"

#include <algorithm>

#include "timing/tone_queue.h"

namespace boxel {

TonePlayer::TonePlayer(const RunClock& clock, std::uint32_t latencySamples)
    : clock_(clock), latency_(latencySamples), tolerance_(latencySamples / 2) {}

std::int64_t TonePlayer::targetFor(std::uint64_t moment) const {
  return static_cast<std::int64_t>(moment / kUnitsPerSample) - latency_;
}

void TonePlayer::generatorSet(Clocks at, std::uint16_t divisor) {
  const std::uint64_t moment = at * kUnitsPerClock;
  // A device that pulls nothing (or too little) is held within reach of the program, so that
  // the changes waiting for it stay few.
  const std::int64_t target = targetFor(moment);
  if (target - static_cast<std::int64_t>(position()) > tolerance_) skipTo(static_cast<std::uint64_t>(target));
  if (count_ == pending_.size()) skipTo(pending_[first_].moment / kUnitsPerSample + 1);
  pending_[(first_ + count_) % pending_.size()] = {moment, divisor};
  ++count_;
}

void TonePlayer::skipTo(std::uint64_t index) {
  while (position() < index) {
    // Silent with nothing to come: the wave holds no residue after two samples, so it can be
    // started afresh at the target instead of being run through the gap.
    if (!sounding_ && count_ == 0 && wave_.nextIndex() >= 2) {
      base_ = index;
      wave_ = SquareWave();
      return;
    }
    nextSample();
  }
}

std::int16_t TonePlayer::nextSample() {
  const std::uint64_t origin = base_ * kUnitsPerSample;
  // Every change up to the next sample point comes before it; one that arrives after the
  // device has passed its moment (the program fell behind) takes effect at once.
  while (count_ > 0) {
    const Change& change = pending_[first_];
    const std::uint64_t reached = wave_.nextIndex() * kUnitsPerSample;
    const std::uint64_t local = change.moment > origin ? change.moment - origin : 0;
    if (local > wave_.nextPoint()) break;
    wave_.set(std::max(local, reached + 1), change.divisor);
    sounding_ = change.divisor != 0 && change.divisor != kSilentDivisor;
    first_ = (first_ + 1) % pending_.size();
    --count_;
  }
  return wave_.next();
}

void TonePlayer::render(std::int16_t* out, std::size_t count) {
  const std::int64_t lag = targetFor(clock_.now * kUnitsPerClock) - static_cast<std::int64_t>(position());
  std::size_t i = 0;
  if (lag > tolerance_) {
    ++skips_;
    skipTo(position() + static_cast<std::uint64_t>(lag));
  } else if (lag < -tolerance_) {
    ++waits_;
    const std::size_t pad = std::min(count, static_cast<std::size_t>(-lag));
    std::fill(out, out + pad, std::int16_t{0});
    i = pad;
  }
  for (; i < count; ++i) out[i] = nextSample();
}

}  // namespace boxel
