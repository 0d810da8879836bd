#pragma once
// How a real run's program clock maps onto the machine's monotonic clock. The program clock
// is held to the paced time: real time since the start, less the time the program has fallen
// behind for good (a stall, a stopped process, a suspended machine), so that after one it goes
// on at real speed rather than racing to make the lost time up. The sound device reads the
// same mapping from its own thread to play the tone engine's output a fixed latency behind the
// program clock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

#include "base/clock.h"

namespace boxel {

// The program never lags the paced time by more than this: beyond it, the lag is given up.
inline constexpr Clocks kLongestPacedLag = kClocksPerSecond / 10;

// Monotonic time in nanoseconds: the machine's steady clock in a run, one a test moves by hand.
// Read from the program's thread and the sound device's.
class MonotonicSource {
 public:
  virtual ~MonotonicSource() = default;
  virtual std::uint64_t nanoseconds() const = 0;
};

class SteadyClock final : public MonotonicSource {
 public:
  std::uint64_t nanoseconds() const override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
  }
};

inline const MonotonicSource& steadyClock() {
  static const SteadyClock clock;
  return clock;
}

class RealPace {
 public:
  explicit RealPace(const MonotonicSource& source = steadyClock()) : source_(source), start_(source.nanoseconds()) {}

  // Clocks of real time since the start.
  Clocks realNow() const {
    const std::uint64_t ns = source_.nanoseconds();
    return clocksFromNanoseconds(ns > start_ ? ns - start_ : 0);
  }
  // The paced time: where the program clock should stand now.
  Clocks now() const { return realNow() - behind_.load(std::memory_order_acquire); }
  // Gives up `clocks` of the program's lag: the paced time moves back by that much.
  void fallBehind(Clocks clocks) { behind_.fetch_add(clocks, std::memory_order_acq_rel); }

  // The paced time the program's clock goes on from whatever happens meanwhile: beyond `reach`
  // it gives up lag rather than catch up. Set by the program's thread as it goes; kUnbounded
  // while its clock follows real time wherever it goes (a key wait).
  void setReach(Clocks reach) { reach_.store(reach, std::memory_order_release); }
  static constexpr Clocks kUnbounded = std::numeric_limits<Clocks>::max();
  // The paced time as far as the program can follow it: what the sound device plays behind.
  // After a stall (the process stopped, the machine suspended) real time is far ahead of the
  // program until the program looks again and gives up its lag; the device, which may wake
  // first, must not run ahead into time the program will never reach.
  Clocks followedNow() const { return std::min(now(), reach_.load(std::memory_order_acquire)); }

 private:
  const MonotonicSource& source_;
  std::uint64_t start_;
  std::atomic<Clocks> behind_{0};
  std::atomic<Clocks> reach_{kUnbounded};
};

}  // namespace boxel
