#pragma once
// playTone and stopTones on a ToneQueue and the engine that runs its steps.

#include <cstdint>

#include "timing/tone_engine.h"
#include "timing/tone_queue.h"
#include "timing/tones.h"

namespace boxel {

class ToneGenerator final : public Tones {
 public:
  ToneGenerator(ToneQueue& queue, ToneEngine& engine);

  // Queues a tone of `duration` Ticks (22 x duration, rounded, plus half of that again, in
  // steps of 2048 clocks). Waits while more than one tone is ahead of it; a duration of 0
  // silences everything; bad arguments end the program with "Illegal function call".
  void playTone(std::int16_t frequency, float duration) override;
  void stopTones() override;

 private:
  // Holds the caller until at most maxWaiting tones wait and at most maxRemaining steps are
  // left of the sounding one.
  void waitFor(int maxWaiting, int maxRemaining);

  ToneQueue& queue_;
  ToneEngine& engine_;
};

// The divisor for a frequency in Hz, or -1 when the frequency is out of range.
int toneDivisor(std::int16_t frequency);

}  // namespace boxel
