#pragma once
// The run's tone service: the queue and its engine on the program clock, the sound device that
// plays the engine a fixed latency behind it (in a real run), and the optional WAV recording of
// what it plays, rendered from the program clock so that it is the same in every kind of run.

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/timeline.h"
#include "host/realtime/real_pace.h"
#include "timing/tones.h"

namespace boxel {

class ToneService : public Tones {
 public:
  // Silences the tones, closes the sound device and completes the recording. Safe to call
  // more than once; tones asked for afterwards are ignored. Throws WavFileError (once) when
  // the recording could not be written; the tones are silenced all the same.
  virtual void finish() = 0;
  // Opens the sound device of a real run (once; nothing for a headless or muted run). Opening
  // it can take a tenth of a second, so the run does that once the first picture is shown; the
  // tones asked for before then wait in the device's command ring and play as it catches up.
  virtual void startDevice() = 0;
};

// pace: the real run's pacing, for the sound device (opened by startDevice()); null for a
// headless or muted run, which opens none. When no device can be opened the tones keep their timing, silently. wavPath:
// record to this file (empty: no recording); throws WavFileError when it cannot be created.
std::unique_ptr<ToneService> makeTones(RunClock& clock, Timeline& timeline, const RealPace* pace,
                                       const std::string& wavPath);

}  // namespace boxel
