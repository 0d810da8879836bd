#pragma once
// Writes what the audio callback renders to a WAV file: the callback pushes its samples into a
// SampleRing, and a thread of this record moves them to the file, so no file operation ever
// runs on the audio thread.

#include <atomic>
#include <cstdint>
#include <thread>

#include "host/sample_ring.h"
#include "host/wav_file.h"

namespace boxel {

class AudioRecording {
 public:
  // Four seconds of slack for a writer held up by a slow disk.
  static constexpr std::size_t kRingSamples = 1 << 18;

  explicit AudioRecording(WavFile& file);
  ~AudioRecording();
  AudioRecording(const AudioRecording&) = delete;
  AudioRecording& operator=(const AudioRecording&) = delete;

  SampleRing& ring() { return ring_; }
  // Call once the audio callback has stopped: writes what is left and ends the thread.
  void stop();

 private:
  void run();
  void drain();

  WavFile& file_;
  SampleRing ring_{kRingSamples};
  std::atomic<bool> stopping_{false};
  std::thread writer_;
};

}  // namespace boxel
