#include "pattern/random_source.h"

#include <bit>
#include <cmath>
#include <initializer_list>

#include "base/rounding.h"
#include "base/time_of_day.h"

namespace boxel {

void RandomSource::seedRandom(double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  const std::uint32_t w4 = static_cast<std::uint32_t>(bits >> 32) & 0xFFFFu;  // fraction bits 32 to 47
  const std::uint32_t w6 = static_cast<std::uint32_t>(bits >> 48) & 0xFFFFu;  // sign, exponent, fraction 48 to 51
  state_ = (state_ & 0xFFu) | ((w4 ^ w6) << 8);
}

float secondsSinceMidnight(const TimeOfDay& time) {
  const std::int64_t n = ((time.hours * 60LL + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
  // Going through a double first could round twice; instead pick, among the single nearest
  // to the double and its two neighbours, the one closest to n/100. 100 x f is exact in a
  // double for every single f below 2^24, so the distances compare exactly.
  const float guess = static_cast<float>(static_cast<double>(n) / 100.0);
  float best = guess;
  double bestDistance = std::fabs(100.0 * static_cast<double>(guess) - static_cast<double>(n));
  for (float candidate : {std::nextafter(guess, -1.0f), std::nextafter(guess, 1e9f)}) {
    const double distance = std::fabs(100.0 * static_cast<double>(candidate) - static_cast<double>(n));
    const bool evenMantissa = (std::bit_cast<std::uint32_t>(candidate) & 1u) == 0;
    if (distance < bestDistance || (distance == bestDistance && evenMantissa)) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

double floorToInt(double x) { return std::floor(x); }

std::int16_t roundToInt(double x) { return static_cast<std::int16_t>(roundHalfEven(x)); }

}  // namespace boxel
