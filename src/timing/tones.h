#pragma once
// The tone service as the program uses it: queue a square-wave tone, or silence everything.

#include <cstdint>

namespace boxel {

class Tones {
 public:
  virtual ~Tones() = default;
  // frequency in Hz (0 = silence, else 37 to 32767); duration in Ticks. Returns once the tone
  // is queued; a duration of 0 silences everything instead.
  virtual void playTone(std::int16_t frequency, float duration) = 0;
  // Ends the sounding tone, empties the queue and silences the generator.
  virtual void stopTones() = 0;
};

}  // namespace boxel
