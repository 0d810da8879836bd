#include "host/desktop/tone_service.h"

#include <cstdio>

#include "host/files/wav_file.h"
#include "host/sdl/sdl_module.h"
#include "timing/tone_engine.h"
#include "timing/tone_generator.h"
#include "timing/tone_mirror.h"
#include "timing/tone_queue.h"
#include "timing/tone_recorder.h"

namespace boxel {
namespace {

// The first clock at which a recording from clock 0 holds more than `samples` samples: sample i
// lies at clock i x 1193180 / 48000, and a recording ended at clock c holds those before c.
Clocks clockPastSamples(std::uint64_t samples) { return samples * kClocksPerSecond / kSampleRate + 1; }

class RunTones final : public ToneService, private RunLimit {
 public:
  RunTones(RunClock& clock, Timeline& timeline, const RealPace* pace, const std::string& wavPath)
      : clock_(clock),
        pace_(pace),
        sender_(commands_) {
    if (!wavPath.empty()) {
      wav_ = std::make_unique<WavFile>(wavPath);
      recorder_ = std::make_unique<ToneRecorder>(*wav_);
      // A file holds so much and no more: the run ends where the recording would pass it,
      // whatever else the run does then.
      if (const auto most = wav_->mostSamples()) timeline.limitAt(clockPastSamples(*most), *this);
    }
    engine_ = std::make_unique<ToneEngine>(queue_, clock, timeline, recorder_.get(), pace ? &sender_ : nullptr);
    generator_ = std::make_unique<ToneGenerator>(queue_, *engine_);
  }

  ~RunTones() override {
    // Without finish() the recording is abandoned; the device still has to be let go.
    if (device_) device_->close();
  }

  void playTone(std::int16_t frequency, float duration) override {
    if (!finished_) generator_->playTone(frequency, duration);
  }

  void stopTones() override { generator_->stopTones(); }

  void reached() override { wav_->failTooLong(); }

  void startDevice() override {
    if (pace_ == nullptr || deviceTried_ || finished_) return;
    deviceTried_ = true;
    openDevice(*pace_);
  }

  void finish() override {
    if (finished_) return;
    finished_ = true;
    generator_->stopTones();
    if (device_) device_->close();
    // The device's thread stopped taking the queue's changes for a while (the ring filled):
    // say so, as the tones it played were not the run's. Without a device nobody took them.
    if (device_ && sender_.lost() > 0) {
      std::fprintf(stderr, "boxel: the sound device fell behind and missed %llu changes of the tones\n",
                   static_cast<unsigned long long>(sender_.lost()));
    }
    if (recorder_) recorder_->finish(clock_.now);
    if (wav_) wav_->finish();
  }

 private:
  void openDevice(const RealPace& pace) {
    // Without SDL there is no sound device: the tones keep their timing, silently.
    const SdlModule* sdl = sdlModule(nullptr);
    if (sdl == nullptr) return;
    device_ = sdl->openToneDevice(commands_, pace, nullptr);
    // The sound libraries' own complaints are kept quiet: this one line says what they meant.
    if (!device_) std::fputs("boxel: no sound device; tones are silent (--mute hides this line)\n", stderr);
  }

  RunClock& clock_;
  const RealPace* pace_;
  bool deviceTried_ = false;
  ToneQueue queue_;
  ToneCommandRing commands_;
  ToneCommandSender sender_;
  std::unique_ptr<WavFile> wav_;
  std::unique_ptr<ToneRecorder> recorder_;
  std::unique_ptr<ToneDevice> device_;
  std::unique_ptr<ToneEngine> engine_;
  std::unique_ptr<ToneGenerator> generator_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<ToneService> makeTones(RunClock& clock, Timeline& timeline, const RealPace* pace,
                                       const std::string& wavPath) {
  return std::make_unique<RunTones>(clock, timeline, pace, wavPath);
}

}  // namespace boxel
