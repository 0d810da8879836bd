#pragma once
// Renders what the generator plays, as told by a clock-driven engine, into 16-bit samples at
// 48000 per second from program clock 0 on: sample i lies at clock i x 1193180 / 48000.
// Silence is rendered for the idle stretches, and samples are handed on in small blocks, so a
// recording of any length needs only this record's fixed buffer.

#include <array>
#include <cstdint>

#include "base/clock.h"
#include "timing/square_wave.h"
#include "timing/tone_engine.h"

namespace boxel {

class ToneRecorder final : public GeneratorListener {
 public:
  explicit ToneRecorder(SampleSink& sink);

  void generatorSet(Clocks at, std::uint16_t divisor) override;
  // Renders every sample that lies before clock `end` and hands on what is still held.
  void finish(Clocks end);

 private:
  // Renders the samples whose following sample point lies before fine moment `moment`.
  void renderBefore(std::uint64_t moment);
  void emitNext();
  void flush();

  SampleSink& sink_;
  SquareWave wave_;
  std::array<std::int16_t, 4096> block_{};
  std::size_t filled_ = 0;
};

}  // namespace boxel
