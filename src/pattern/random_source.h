#pragma once
// The one source of chance: a 24-bit linear congruential generator seeded once from the time
// of day, and the floor and rounding helpers its values go through.

#include <cstdint>

namespace boxel {

struct TimeOfDay;

class RandomSource {
 public:
  static constexpr std::uint32_t kStartState = 327680;    // 0x50000
  static constexpr std::uint32_t kMultiplier = 16598013;  // 0xFD43FD
  static constexpr std::uint32_t kIncrement = 12820163;   // 0xC39EC3

  // Advances the state and returns it as a multiple of 2^-24 in [0, 1), exactly.
  float nextRandom() {
    state_ = (state_ * kMultiplier + kIncrement) & 0xFFFFFFu;
    return static_cast<float>(state_) / 16777216.0f;
  }
  // Mixes bytes 4 to 7 of the seed's IEEE double into bits 8 to 23 of the state.
  void seedRandom(double seed);

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

 private:
  std::uint32_t state_ = kStartState;
};

// The time of day in seconds: N/100 for N hundredths since midnight, the nearest single.
float secondsSinceMidnight(const TimeOfDay& time);

// The greatest integer not above x, as a real.
double floorToInt(double x);
// The nearest integer, halves to the even neighbour, as a 16-bit integer.
std::int16_t roundToInt(double x);

}  // namespace boxel
