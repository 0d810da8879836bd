#pragma once
// The tone engine: its steps are computed from the program clock whenever the queue is looked
// at. Step k of a start falls on clock start + 2048 k, and a wait for a step moves the run to
// exactly that clock, so a headless run is reproducible and a real run keeps the same times.
// What the generator sounds is told to a listener (the recording); every change the program
// makes to the queue is told to a follower (a sound device's copy of the engine).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "base/clock.h"
#include "base/timeline.h"
#include "timing/tone_queue.h"

namespace boxel {

// Told of every change the program makes to the tone queue, with the program clock it made it
// at: enough to run a copy of the engine elsewhere (on the sound device's thread) that steps
// exactly as the program's own does.
class QueueFollower {
 public:
  virtual ~QueueFollower() = default;
  virtual void appended(Clocks at, ToneEntry entry) = 0;
  virtual void started(Clocks at) = 0;
  virtual void cleared(Clocks at) = 0;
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
  // `count` samples of silence (zeros). A sink that can do better than writing them out (a
  // long pause may hold days of them) says so here.
  virtual void writeSilence(std::uint64_t count) {
    static constexpr std::int16_t kZeros[1024] = {};
    for (; count > 0; count -= std::min<std::uint64_t>(count, std::size(kZeros)))
      write(kZeros, static_cast<std::size_t>(std::min<std::uint64_t>(count, std::size(kZeros))));
  }
};

class ToneEngine final {
 public:
  // listener, if given, hears every change of the generator (for recording); follower, if
  // given, every change the program makes to the queue (for the sound device).
  ToneEngine(ToneQueue& queue, RunClock& clock, Timeline& timeline, GeneratorListener* listener = nullptr,
             QueueFollower* follower = nullptr);

  // Performs every step that is due by now, so the queue reads as it stands at this moment.
  void catchUp();
  // An entry has just been appended to the queue (before started(), when it starts the engine).
  void appended(ToneEntry entry);
  // The engine has just been marked started: its first step falls 2048 clocks from now.
  void started();
  // Holds the caller until the engine has taken `step` steps since it started (or stopped).
  void awaitStep(std::uint64_t step);
  // The queue has just been emptied and the engine stopped: silence the generator now.
  void stopped();

 private:
  Clocks stepClock(std::uint64_t step) const { return start_ + step * kClocksPerToneStep; }

  ToneQueue& queue_;
  RunClock& clock_;
  Timeline& timeline_;
  GeneratorListener* listener_;
  QueueFollower* follower_;
  Clocks start_ = 0;
  bool sounding_ = false;  // a divisor other than off is loaded in the generator
};

}  // namespace boxel
