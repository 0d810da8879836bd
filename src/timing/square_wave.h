#pragma once
// The tone generator's output as 48000 samples per second: a square wave of 1193180 / divisor
// Hz, as the PC timer's square-wave mode makes it (high for the longer half of an odd count).
//
// Time is counted in fine units of 1/48000 clock, so that both a clock and a sample are whole
// numbers of them: sample n lies at n x 1193180 units, clock c at c x 48000 units. Edges fall
// between samples; each is smoothed with a two-sample polynomial band-limited step, so the
// harmonics above half the sample rate fold back only very weakly into the audible range.
//
// Output is one sample behind: a sample is complete only once the edges of the following
// sample interval are known. set() must be called for every change before the sample point
// after it is reached.

#include <cstdint>

#include "base/clock.h"

namespace boxel {

inline constexpr int kSampleRate = 48000;
inline constexpr std::uint64_t kUnitsPerClock = kSampleRate;
inline constexpr std::uint64_t kUnitsPerSample = 1193180;

// The index of the sample that lies at program clock `clock` or just after it.
constexpr std::uint64_t sampleAtOrAfter(Clocks clock) {
  return (clock * kUnitsPerClock + kUnitsPerSample - 1) / kUnitsPerSample;
}

class SquareWave {
 public:
  // peak: the output level of the square wave's halves, as a fraction of full scale.
  explicit SquareWave(double peak = 0.3);

  // From moment `at` on, sound `divisor` (0 or the silent divisor 18: silence). `at` must lie
  // after the last sample point reached and at or before the next one, and calls must come in
  // time order. A change of pitch keeps the present level and starts a fresh half-cycle at
  // `at`, so the wave runs on without a break; the same divisor again changes nothing.
  void set(std::uint64_t at, std::uint16_t divisor);

  // Moves on to the next sample point and returns the sample finished by doing so.
  std::int16_t next();

  // The fine moment of the next sample point: set() calls up to it must come before next().
  std::uint64_t nextPoint() const { return (reached_ + 1) * kUnitsPerSample; }
  // The index of the sample that next() will return.
  std::uint64_t nextIndex() const { return reached_; }
  // No tone sounds (the samples still to come are silence, apart from an edge's last trace).
  bool silent() const { return level_ == 0; }
  // No tone sounds and no trace of an edge is left: every sample until the next set() is 0.
  bool settled() const { return level_ == 0 && current_ == 0 && following_ == 0; }
  // While settled: moves on `count` sample points at once, as `count` calls of next() would.
  void skipSettled(std::uint64_t count) { reached_ += count; }

 private:
  void runEdgesUntil(std::uint64_t until);
  void step(std::uint64_t at, int newLevel);
  std::uint64_t halfLength() const;

  double peak_;
  std::uint64_t reached_ = 0;  // the last sample point whose edges are all counted
  double current_ = 0;         // the sample at reached_, still open to edges just after it
  double following_ = 0;       // the band-limiting residue for the sample after it
  int level_ = 0;              // -1, 0 (silent) or +1
  std::uint16_t divisor_ = 0;
  std::uint64_t nextEdge_ = 0;  // while sounding: the moment of the next edge
};

}  // namespace boxel
