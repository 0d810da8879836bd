#pragma once
// The tone engine on the sound device: SDL's audio callback runs the engine step at
// sample-exact moments (2048 clocks are 2048 x 48000 / 1193180 samples, counted in integers so
// the steps never drift) and renders the square wave. The program's thread only appends to
// the queue and, when it must wait, waits on real time until the callback has got there.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/sample_ring.h"
#include "host/sdl_module.h"
#include "timing/square_wave.h"
#include "base/timeline.h"
#include "timing/tone_engine.h"
#include "timing/tone_queue.h"

namespace boxel {

class SdlToneEngine final : public DeviceToneEngine {
 public:
  static constexpr int kBufferSamples = 512;  // 10.7 ms: the callback's share of the latency

  // Opens the default output device (48000 Hz, mono, 16-bit) and starts it. Returns nullptr,
  // with the reason in *why, when no device can be opened. recording, if given, is handed
  // every sample the callback renders.
  static std::unique_ptr<SdlToneEngine> open(ToneQueue& queue, Timeline& timeline,
                                             SampleRing* recording, std::string* why);
  ~SdlToneEngine() override;
  SdlToneEngine(const SdlToneEngine&) = delete;
  SdlToneEngine& operator=(const SdlToneEngine&) = delete;

  // Stops the callback and closes the device; the last samples have been handed on by then.
  void close() override;

  void catchUp() override {}
  void started() override {}
  void awaitStep(std::uint64_t step) override;
  void stopped() override {}

  // The callback's work: fills `out` with the next `count` samples.
  void render(std::int16_t* out, int count);

 private:
  SdlToneEngine(ToneQueue& queue, Timeline& timeline, SampleRing* recording);
  void followQueue();
  void runStepsUntil(std::uint64_t moment);

  ToneQueue& queue_;
  Timeline& timeline_;
  SampleRing* recording_;
  std::uint32_t device_ = 0;
  bool subsystemOpen_ = false;
  std::atomic<bool> closed_{false};

  // Owned by the audio thread.
  SquareWave wave_;
  bool engineOn_ = false;
  std::uint32_t engineStart_ = 0;  // the queue's start number this engine runs for
  std::uint64_t nextStep_ = 0;     // fine moment of the engine's next step
};

}  // namespace boxel
