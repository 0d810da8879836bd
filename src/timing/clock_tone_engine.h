#pragma once
// The tone engine without a sound device: its steps are computed from the program clock
// whenever the queue is looked at. Step k of a start falls on clock start + 2048 k, and a wait
// for a step moves the run to exactly that clock, so a headless run is reproducible.

#include "base/clock.h"
#include "base/timeline.h"
#include "timing/tone_engine.h"
#include "timing/tone_queue.h"

namespace boxel {

class ClockToneEngine final : public ToneEngine {
 public:
  // listener, if given, hears every change of the generator (for recording); follower, if
  // given, every change the program makes to the queue (for the sound device).
  ClockToneEngine(ToneQueue& queue, RunClock& clock, Timeline& timeline,
                  GeneratorListener* listener = nullptr, QueueFollower* follower = nullptr);

  void catchUp() override;
  void started() override;
  void awaitStep(std::uint64_t step) override;
  void stopped() override;
  void appended(ToneEntry entry) override;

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
