#include "timing/tone_generator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "base/errors.h"
#include "base/rounding.h"

namespace boxel {
namespace {

constexpr double kLongestLength = 65535;

// The duration is zero when the upper half of the single holds no bits other than the sign:
// the tiniest denormals count as zero too.
bool isZeroDuration(float duration) { return (std::bit_cast<std::uint32_t>(duration) & 0x7FFF0000u) == 0; }

std::string describe(float value) { return std::to_string(value); }

}  // namespace

int toneDivisor(std::int16_t frequency) {
  if (frequency == 0) return kSilentDivisor;
  if (frequency < 37) return -1;
  return static_cast<int>(kClocksPerSecond / static_cast<Clocks>(frequency));
}

ToneGenerator::ToneGenerator(ToneQueue& queue, ToneEngine& engine) : queue_(queue), engine_(engine) {}

void ToneGenerator::playTone(std::int16_t frequency, float duration) {
  if (std::signbit(duration)) {
    illegalFunctionCall("playTone", "negative duration " + describe(duration));
  }
  if (isZeroDuration(duration)) {
    stopTones();
    return;
  }
  // NaN fails here as well: it compares as nothing.
  if (!(roundHalfEven(duration) <= kLongestLength)) {
    illegalFunctionCall("playTone", "duration " + describe(duration) + " is too long");
  }
  // 22 x a single is exact in double precision.
  const double n = std::min(roundHalfEven(22.0 * static_cast<double>(duration)), kLongestLength);
  if (n == 0) return;

  // At most one tone may wait, and the sounding one must be in its last step.
  waitFor(1, 1);

  const int divisor = toneDivisor(frequency);
  if (divisor < 0) {
    illegalFunctionCall("playTone", "frequency " + std::to_string(frequency) + " Hz is outside 37 to 32767 and not 0");
  }
  const auto steps = static_cast<std::uint32_t>(n);
  const ToneEntry entry{static_cast<std::uint16_t>(divisor),
                        static_cast<std::uint16_t>(std::min(steps + steps / 2, 65535u))};

  // A full queue never fails: wait until its oldest entry starts.
  waitFor(kToneQueueCapacity - 1, 65535);
  appendTone(queue_, entry);
  engine_.appended(entry);
  if (!queue_.running) {
    startEngine(queue_);
    engine_.started();
  }
}

void ToneGenerator::stopTones() {
  engine_.catchUp();
  clearTones(queue_);
  engine_.stopped();
}

void ToneGenerator::waitFor(int maxWaiting, int maxRemaining) {
  engine_.catchUp();
  const std::uint64_t ahead = stepsUntil(queue_, maxWaiting, maxRemaining);
  if (ahead > 0) engine_.awaitStep(queue_.steps + ahead);
}

}  // namespace boxel
