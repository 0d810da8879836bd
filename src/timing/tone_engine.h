#pragma once
// What runs the tone engine's step at its moments. Two kinds: one computes the steps from the
// program clock (no sound device), one runs them on the sound device's own thread.

#include <cstddef>
#include <cstdint>

#include "base/clock.h"

namespace boxel {

class ToneEngine {
 public:
  virtual ~ToneEngine() = default;
  // Performs every step that is due by now, so the queue reads as it stands at this moment.
  virtual void catchUp() = 0;
  // The engine has just been marked started: its first step falls 2048 clocks from now.
  virtual void started() = 0;
  // Holds the caller until the engine has taken `step` steps since it started (or stopped).
  virtual void awaitStep(std::uint64_t step) = 0;
  // The queue has just been emptied and the engine stopped: silence the generator now.
  virtual void stopped() = 0;
};

// Told of every change of the generator driven from the program clock, in time order.
class GeneratorListener {
 public:
  virtual ~GeneratorListener() = default;
  // From clock `at` on the generator sounds `divisor`; 0 is the speaker off.
  virtual void generatorSet(Clocks at, std::uint16_t divisor) = 0;
};

// Where rendered 16-bit samples at 48000 per second go, in order.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void write(const std::int16_t* samples, std::size_t count) = 0;
};

}  // namespace boxel
