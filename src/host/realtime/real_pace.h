#pragma once
// How a real run's program clock maps onto the machine's monotonic clock. The program clock
// is held to the paced time: real time since the start, less the time the program has fallen
// behind for good (a stall, a suspended machine), so that after one it goes on at real speed
// rather than racing to make the lost time up. The sound device reads the same mapping from
// its own thread to play the tone engine's output a fixed latency behind the program clock.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/clock.h"

namespace boxel {

class RealPace {
 public:
  RealPace() : start_(std::chrono::steady_clock::now()) {}

  // Clocks of real time since the start.
  Clocks realNow() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return clocksFromNanoseconds(ns > 0 ? static_cast<std::uint64_t>(ns) : 0);
  }
  // The paced time: where the program clock should stand now.
  Clocks now() const { return realNow() - behind_.load(std::memory_order_acquire); }
  // Gives up `clocks` of the program's lag: the paced time moves back by that much.
  void fallBehind(Clocks clocks) { behind_.fetch_add(clocks, std::memory_order_acq_rel); }

 private:
  std::chrono::steady_clock::time_point start_;
  std::atomic<Clocks> behind_{0};
};

}  // namespace boxel
