#include "host/desktop/system_host.h"

#include "app/run.h"
#include "app/screensaver_mode.h"
#include "base/key_record.h"
#include "base/key_script_text.h"
#include "base/output_file_error.h"
#include "base/signals.h"
#include "host/desktop/terminal.h"
#include "host/desktop/tone_service.h"
#include "host/displays/first_picture_watch.h"
#include "host/displays/held_display.h"
#include "host/displays/unavailable_display.h"
#include "host/files/output_file.h"
#include "host/files/png_file.h"
#include "host/files/wav_file.h"
#include "host/realtime/real_timeline.h"
#include "host/realtime/wall_clock.h"
#include "host/recording/gif_pass_capture.h"
#include "host/recording/gif_recording.h"
#include "host/recording/recording_display.h"
#include "host/sdl/sdl_module.h"
#include "timing/virtual_timeline.h"

namespace boxel {
namespace {

// A recording of the keys, however full, can be read back by --keys @FILE.
static_assert(kMostKeyScriptFileBytes >= SystemHost::kKeyLogCapacity * 32);

// SDL's window, or, when SDL cannot be had, a display that fails with the reason once the run
// asks for the graphics screen, as one that cannot be opened does.
std::unique_ptr<Display> windowDisplay(const Options& options) {
  std::string why;
  const SdlModule* sdl = sdlModule(&why);
  if (sdl == nullptr) return std::make_unique<UnavailableDisplay>(why);
  return sdl->makeDisplay(SdlDisplayOptions{options.window, options.scale, options.windowId, options.root,
                                            options.overlay, options.showFps, stopSignalWakeFd(),
                                            endRunWithoutDisplay});
}

}  // namespace

SystemHost::SystemHost(const Options& options) : options_(options) {
  // A headless run never loads SDL.
  if (options.headless)
    display_ = std::make_unique<NullDisplay>();
  else
    display_ = windowDisplay(options);
  if (!options.headless && !options.gifPath.empty()) {
    auto recording = std::make_unique<RecordingDisplay>(std::move(display_));
    recordingDisplay_ = recording.get();
    display_ = std::move(recording);
  }
  // Outermost, so that the recording does not see the title either.
  if (!options.headless && inScreensaverMode(options)) {
    auto held = std::make_unique<HeldDisplay>(std::move(display_));
    heldDisplay_ = held.get();
    display_ = std::move(held);
  }
  // The sound device opens once the first picture is up, not before it.
  if (!options.headless && !options.mute) {
    display_ = std::make_unique<FirstPictureWatch>(std::move(display_), [this] {
      firstPictureShown_ = true;
      if (tones_) tones_->startDevice();
    });
  }
}

SystemHost::~SystemHost() = default;

TextCursor SystemHost::startCursor() {
  // A window is not the text screen the command was typed on: row 1 unless asked otherwise.
  if (options_.startRowFromTerminal) return startTextCursor();
  if (options_.startRow) return textCursorAtRow(*options_.startRow);
  return TextCursor{};
}

std::unique_ptr<Timeline> SystemHost::makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                                   const Screen& screen) {
  // The record of the keys is reserved here, before the run, so that keeping it never
  // allocates while the program draws.
  if (!options_.recordKeysPath.empty() && !keyLog_) keyLog_ = std::make_unique<KeyLog>(kKeyLogCapacity);
  if (options_.headless) return std::make_unique<VirtualTimeline>(clock, keys, script, keyLog_.get());
  auto timeline = std::make_unique<RealTimeline>(clock, keys, script, *display_, screen, keyLog_.get());
  realTimeline_ = timeline.get();
  return timeline;
}

TimeOfDay SystemHost::localTimeOfDay() { return boxel::localTimeOfDay(); }

Tones& SystemHost::tones(RunClock& clock, Timeline& timeline) {
  // Headless and muted runs keep every tone rule on the program's clock, silently.
  if (tones_) return *tones_;
  try {
    const RealPace* pace = realTimeline_ != nullptr && !options_.mute ? &realTimeline_->pace() : nullptr;
    tones_ = makeTones(clock, timeline, pace, options_.wavPath);
    if (firstPictureShown_) tones_->startDevice();
  } catch (const WavFileError& error) {
    throw OutputFileError::withMessage(options_.wavPath, error.what());
  }
  return *tones_;
}

void SystemHost::finishTones() {
  if (!tones_) return;
  try {
    tones_->finish();
  } catch (const WavFileError& error) {
    throw OutputFileError::withMessage(options_.wavPath, error.what());
  }
}

void SystemHost::writeScreenshot(const std::string& path, const Screen& screen) {
  // The file opened at start when it is the one asked for; otherwise (a test's host use) now.
  std::unique_ptr<OutputFile> file = std::move(screenshotFile_);
  if (!file || file->path() != path) file = std::make_unique<OutputFile>(path);
  if (options_.screenshotSize)
    writeWallpaperPng(*file, screen, options_.screenshotSize->width, options_.screenshotSize->height);
  else
    writeScreenshotPng(*file, screen);
}

PassObserver* SystemHost::startRecording(const RunClock& clock, const Screen& screen) {
  if (!options_.screenshotPath.empty() && !screenshotFile_)
    screenshotFile_ = std::make_unique<OutputFile>(options_.screenshotPath);
  // The record of the keys is written when the run ends; its file is made now, so that one
  // that cannot be written ends the run before it starts.
  if (keyLog_ && !keyFile_) keyFile_ = std::make_unique<OutputFile>(options_.recordKeysPath);
  passObservers_.first = heldDisplay_;
  if (options_.gifPath.empty() || gif_) return passObservers_.observer();
  gif_ = options_.gifSize
             ? std::make_unique<GifRecording>(options_.gifPath, options_.gifSize->width, options_.gifSize->height)
             : std::make_unique<GifRecording>(options_.gifPath);
  clock_ = &clock;
  if (recordingDisplay_) {
    recordingDisplay_->record(gif_.get());
    return passObservers_.observer();
  }
  passCapture_ = std::make_unique<GifPassCapture>(*gif_, clock, screen, options_.gifEvery);
  passObservers_.second = passCapture_.get();
  return passObservers_.observer();
}

void SystemHost::finishRecording(const Screen& screen) {
  if (keyFile_) writeKeyRecord();
  if (!gif_) return;
  Clocks moment = clock_->now;
  if (recordingDisplay_) {
    recordingDisplay_->record(nullptr);
    moment = recordingDisplay_->now();
  }
  gif_->finish(screen, moment);
}

void SystemHost::writeKeyRecord() {
  std::unique_ptr<OutputFile> file = std::move(keyFile_);
  if (keyLog_->overflowed()) {
    throw OutputFileError(file->path(), "more than " + std::to_string(keyLog_->capacity()) +
                                            " keys entered the queue, too many to record");
  }
  const std::string text = formatKeyScript(keyLog_->keys());
  file->write(text.data(), text.size());
  file->commit();
}

void SystemHost::dropUnwrittenOutputs() {
  screenshotFile_.reset();
  keyFile_.reset();
  if (recordingDisplay_) recordingDisplay_->record(nullptr);
  passObservers_.second = nullptr;
  passCapture_.reset();
  gif_.reset();
  tones_.reset();  // closes the sound device; an unfinished recording is removed
}

}  // namespace boxel
