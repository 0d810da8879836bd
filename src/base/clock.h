#pragma once
// The program's clock: everything in Boxel is timed in clocks of 1/1193180 s, the input clock
// of the PC timer. Ticks, tone steps and key polls are whole numbers of clocks.

#include <cstdint>

#include "base/rounding.h"

namespace boxel {

using Clocks = std::uint64_t;

inline constexpr Clocks kClocksPerSecond = 1193180;
inline constexpr Clocks kClocksPerTick = 65536;     // the system tick, about 18.2 per second
inline constexpr Clocks kClocksPerToneStep = 2048;  // 1/32 Tick
inline constexpr int kDefaultFrameRate = 70;        // one VGA refresh per frame
inline constexpr int kStartingPollsPerFrame = 128;  // the program's delay after its entry

// Clocks in a span of real time given in nanoseconds, rounded down. Whole seconds and the rest
// are taken apart, so that the product cannot overflow 64 bits.
constexpr Clocks clocksFromNanoseconds(std::uint64_t nanoseconds) {
  return nanoseconds / 1'000'000'000u * kClocksPerSecond +
         nanoseconds % 1'000'000'000u * kClocksPerSecond / 1'000'000'000u;
}

// The poll cost for a frame rate at the starting delay of polls per frame, at least 1.
inline Clocks pollCostForFrameRate(int frameRate) {
  double cost = roundHalfEven(static_cast<double>(kClocksPerSecond) / (double{kStartingPollsPerFrame} * frameRate));
  return cost < 1 ? 1 : static_cast<Clocks>(cost);
}

// The clock of a run. A poll adds pollCost; when `now` reaches `attentionAt` the run's
// Timeline is asked to catch up (feed due keys, keep step with real time, present).
// Kept as a plain record so that a poll is a compare and an add.
struct RunClock {
  Clocks now = 0;
  Clocks attentionAt = 0;
  Clocks pollCost = 133;  // pollCostForFrameRate(kDefaultFrameRate)
};

}  // namespace boxel
