#include "timing/square_wave.h"

#include <cmath>

#include "timing/tone_queue.h"

namespace boxel {
namespace {

bool audible(std::uint16_t divisor) { return divisor != 0 && divisor != kSilentDivisor; }

}  // namespace

SquareWave::SquareWave(double peak) : peak_(peak) {}

std::uint64_t SquareWave::halfLength() const {
  // The timer's square-wave mode: an odd count stays high one clock longer than low.
  const std::uint64_t clocks = level_ > 0 ? (divisor_ + 1u) / 2u : divisor_ / 2u;
  return clocks * kUnitsPerClock;
}

// A jump of the naive wave at `at`, in (reached_, reached_ + 1] samples, spread over the two
// samples around it by the integrated linear kernel (the two-point polyBLEP).
void SquareWave::step(std::uint64_t at, int newLevel) {
  const double height = newLevel - level_;
  level_ = newLevel;
  const std::uint64_t point = reached_ * kUnitsPerSample;
  if (at <= point) {  // exactly on the sample point just reached
    current_ += height / 2;
    return;
  }
  const double d = static_cast<double>(point + kUnitsPerSample - at) / kUnitsPerSample;
  current_ += height * d * d / 2;
  following_ -= height * (1 - d) * (1 - d) / 2;
}

void SquareWave::runEdgesUntil(std::uint64_t until) {
  if (level_ == 0) return;
  while (nextEdge_ <= until) {
    const std::uint64_t at = nextEdge_;
    step(at, -level_);
    nextEdge_ = at + halfLength();
  }
}

void SquareWave::set(std::uint64_t at, std::uint16_t divisor) {
  if (at > 0) runEdgesUntil(at - 1);  // edges before the change still belong to the old wave
  if (!audible(divisor)) {
    divisor_ = divisor;
    if (level_ != 0) step(at, 0);
    return;
  }
  if (divisor == divisor_ && level_ != 0) return;
  divisor_ = divisor;
  if (level_ == 0) step(at, 1);
  nextEdge_ = at + halfLength();
}

std::int16_t SquareWave::next() {
  runEdgesUntil(nextPoint());
  const double finished = current_;
  ++reached_;
  current_ = level_ + following_;
  following_ = 0;
  return static_cast<std::int16_t>(std::lrint(finished * peak_ * 32767.0));
}

}  // namespace boxel
