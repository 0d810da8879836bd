#pragma once
// The desktop host: an SDL window (or nothing, headless), the text cursor's start row, the
// sound device (or the run's clock, silently), PNG screenshots and GIF recordings. SDL itself
// is reached through sdlModule(), only by a run that opens a window or the sound device.

#include <cstddef>
#include <memory>

#include "app/host.h"
#include "app/options.h"
#include "app/pass_observer.h"

namespace boxel {

class SystemHost final : public Host {
 public:
  explicit SystemHost(const Options& options);
  ~SystemHost() override;

  Display& display() override { return *display_; }
  TextCursor startCursor() override;
  std::unique_ptr<Timeline> makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                         const Screen& screen) override;
  TimeOfDay localTimeOfDay() override;
  Tones& tones(RunClock& clock, Timeline& timeline) override;
  void finishTones() override;
  void writeScreenshot(const std::string& path, const Screen& screen) override;
  PassObserver* startRecording(const RunClock& clock, const Screen& screen) override;
  void finishRecording(const Screen& screen) override;
  void dropUnwrittenOutputs() override;

  // Keys recorded with --record-keys, at most: about 16 bytes each, reserved at start.
  static constexpr std::size_t kKeyLogCapacity = 1 << 20;

 private:
  void writeKeyRecord();

  // Tells every pass to those that want to know: the held display of screensaver mode and the
  // headless recording.
  class PassFanOut final : public PassObserver {
   public:
    PassObserver* first = nullptr;
    PassObserver* second = nullptr;
    void passBegins(std::uint64_t passNumber) override {
      if (first != nullptr) first->passBegins(passNumber);
      if (second != nullptr) second->passBegins(passNumber);
    }
    PassObserver* observer() {
      if (first == nullptr || second == nullptr) return first != nullptr ? first : second;
      return this;
    }
  };

  const Options& options_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<class ToneService> tones_;
  bool firstPictureShown_ = false;  // the sound device opens from then on
  // Screensaver mode: display_ or the display it holds, holding every picture back until the
  // drawing starts.
  class HeldDisplay* heldDisplay_ = nullptr;
  // With --gif: a real run records what the display presents, a headless run every Nth pass.
  class RecordingDisplay* recordingDisplay_ = nullptr;  // display_ or the display it holds
  std::unique_ptr<class GifRecording> gif_;
  std::unique_ptr<class GifPassCapture> passCapture_;
  // With --screenshot: the file, opened at start so that one that cannot be written fails
  // before anything is shown.
  std::unique_ptr<class OutputFile> screenshotFile_;
  PassFanOut passObservers_;
  const RunClock* clock_ = nullptr;
  class RealTimeline* realTimeline_ = nullptr;  // the real run's timeline, for the sound device
  // With --record-keys: every key that entered the queue, and the file it goes to at the end.
  std::unique_ptr<class KeyLog> keyLog_;
  std::unique_ptr<class OutputFile> keyFile_;
};

}  // namespace boxel
