#pragma once
// Tones played on a sound device that pulls its samples (a browser's audio callback), while
// the tone engine's steps stay on the program's clock: a ClockToneEngine tells this listener
// of every change of the generator, and the device plays the square wave a fixed latency
// behind the program clock. The samples are those a recording of the same run holds (the same
// band-limited wave at the same sample moments), shifted by the latency.
//
// The device and the program clock (kept in step with real time) may drift apart, and either
// may stall: when the device falls more than half the latency behind, it skips ahead; when it
// gets that far ahead (the program stalled), it plays silence until the program catches up.
// A device that pulls nothing (not started yet) costs nothing but the changes themselves.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/clock.h"
#include "timing/square_wave.h"
#include "timing/tone_engine.h"

namespace boxel {

class TonePlayer final : public GeneratorListener {
 public:
  // latencySamples: how far (in samples at 48000 per second) the device plays behind the
  // program clock; render() must be asked for at most half of it at a time.
  TonePlayer(const RunClock& clock, std::uint32_t latencySamples);

  void generatorSet(Clocks at, std::uint16_t divisor) override;

  // The next `count` samples the device plays, for the program clock as it reads now.
  void render(std::int16_t* out, std::size_t count);

  // The sample (counted from program clock 0) that the next render() starts from, unless it
  // finds the device out of step.
  std::uint64_t position() const { return base_ + wave_.nextIndex(); }

  // How often render() found the device out of step: behind (it skipped ahead), or ahead (it
  // played silence while the program caught up).
  std::uint64_t skips() const { return skips_; }
  std::uint64_t waits() const { return waits_; }

 private:
  struct Change {
    std::uint64_t moment;  // in fine units from program clock 0
    std::uint16_t divisor;
  };

  // The sample index at which the device should stand when the program clock reads `moment`
  // (fine units); negative before the latency has passed.
  std::int64_t targetFor(std::uint64_t moment) const;
  // Moves the device on to sample `index`, rendering and dropping what lies between.
  void skipTo(std::uint64_t index);
  std::int16_t nextSample();

  const RunClock& clock_;
  std::int64_t latency_;
  std::int64_t tolerance_;
  SquareWave wave_;
  std::uint64_t base_ = 0;  // the wave's sample 0 is this sample of the program clock
  bool sounding_ = false;   // the last change applied sounds a tone
  std::array<Change, 1024> pending_{};
  std::size_t first_ = 0;  // ring of changes not yet reached by the wave
  std::size_t count_ = 0;
  std::uint64_t skips_ = 0;
  std::uint64_t waits_ = 0;
};

}  // namespace boxel
