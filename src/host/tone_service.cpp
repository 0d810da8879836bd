/*
 * Builds the run's tone service: a ToneGenerator over one shared queue, stepped either by a sound
 * device that SDL opens or, failing that, by a ClockToneEngine that follows the program clock. The
 * optional WAV file is fed by an AudioRecording of the device's ring when a device opened, or by a
 * ToneRecorder on the clock engine otherwise, so at most one of the two exists. finish() runs
 * once, silencing the tones, letting the device go and completing the recording.
 */
#include "host/tone_service.h"

#include "host/audio_recording.h"
#include "host/sdl_module.h"
#include "host/wav_file.h"
#include "timing/clock_tone_engine.h"
#include "timing/tone_generator.h"
#include "timing/tone_queue.h"
#include "timing/tone_recorder.h"

namespace boxel {
namespace {

class RunTones final : public ToneService {
 public:
  RunTones(RunClock& clock, Timeline& timeline, bool useAudioDevice, const std::string& wavPath)
      : clock_(clock) {
    if (!wavPath.empty()) wav_ = std::make_unique<WavFile>(wavPath);
    if (useAudioDevice) openDevice(timeline);
    // The clock engine's recorder is made only here, without a device; a device records through
    // its ring instead.
    if (!device_) {
      if (wav_) recorder_ = std::make_unique<ToneRecorder>(*wav_);
      clockEngine_ = std::make_unique<ClockToneEngine>(queue_, clock, timeline, recorder_.get());
    }
    // clockEngine_ is null whenever device_ is set, so the generator steps whichever one exists.
    ToneEngine& engine = device_ ? static_cast<ToneEngine&>(*device_) : *clockEngine_;
    generator_ = std::make_unique<ToneGenerator>(queue_, engine);
  }

  ~RunTones() override {
    // Without finish() the recording is abandoned; the device still has to be let go.
    if (device_) device_->close();
    if (deviceRecording_) deviceRecording_->stop();
  }

  void playTone(std::int16_t frequency, float duration) override {
    if (!finished_) generator_->playTone(frequency, duration);
  }

  void stopTones() override { generator_->stopTones(); }

  void finish() override {
    if (finished_) return;
    finished_ = true;
    generator_->stopTones();
    if (device_) {
      device_->close();
      if (deviceRecording_) deviceRecording_->stop();
    } else if (recorder_) {
      // Completes the recording up to the program clock's current reading.
      recorder_->finish(clock_.now);
    }
    // Last, after the device and recorders have stopped; it may throw, and finished_ is already
    // set, so a second call does nothing.
    if (wav_) wav_->finish();
  }

  bool onSoundDevice() const override { return device_ != nullptr; }

 private:
  void openDevice(Timeline& timeline) {
    // Without SDL there is no sound device: the tones follow the program clock, silently.
    const SdlModule* sdl = sdlModule(nullptr);
    if (sdl == nullptr) return;
    if (wav_) deviceRecording_ = std::make_unique<AudioRecording>(*wav_);
    device_ = sdl->openToneDevice(queue_, timeline, deviceRecording_ ? &deviceRecording_->ring() : nullptr, nullptr);
    // A failed device frees the file, so the constructor's clock path can build its ToneRecorder
    // on it.
    if (!device_ && deviceRecording_) {
      deviceRecording_->stop();
      deviceRecording_.reset();
    }
  }

  RunClock& clock_;
  // Members are destroyed in reverse order: the generator before the engines it steps, the
  // recorders before the file they were built on, the queue last.
  ToneQueue queue_;
  std::unique_ptr<WavFile> wav_;
  std::unique_ptr<AudioRecording> deviceRecording_;
  std::unique_ptr<DeviceToneEngine> device_;
  std::unique_ptr<ToneRecorder> recorder_;
  std::unique_ptr<ClockToneEngine> clockEngine_;
  std::unique_ptr<ToneGenerator> generator_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<ToneService> makeTones(RunClock& clock, Timeline& timeline, bool useAudioDevice,
                                       const std::string& wavPath) {
  return std::make_unique<RunTones>(clock, timeline, useAudioDevice, wavPath);
}

}  // namespace boxel
