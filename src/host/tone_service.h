#pragma once
// The run's tone service: the queue, the engine that steps it (the sound device, or the
// program clock when there is none), and the optional WAV recording of what it plays.

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/timeline.h"
#include "timing/tones.h"

namespace boxel {

class ToneService : public Tones {
 public:
  // Silences the tones, closes the sound device and completes the recording. Safe to call
  // more than once; tones asked for afterwards are ignored. Throws WavFileError (once) when
  // the recording could not be written; the tones are silenced all the same.
  virtual void finish() = 0;
  // True when the tones sound on a sound device, false when they follow the program clock.
  virtual bool onSoundDevice() const = 0;
};

// useAudioDevice: try the sound device (false for --mute and --headless); when none can be
// opened the tones follow the program clock, silently. wavPath: record to this file (empty:
// no recording); throws WavFileError when it cannot be created.
std::unique_ptr<ToneService> makeTones(RunClock& clock, Timeline& timeline, bool useAudioDevice,
                                       const std::string& wavPath);

}  // namespace boxel
