#pragma once
// What a run needs from the machine it runs on. The desktop build provides an SDL window,
// the terminal, the sound device and PNG files; tests provide fakes.

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/key_queue.h"
#include "base/key_script.h"
#include "base/time_of_day.h"
#include "base/timeline.h"
#include "console/display.h"
#include "console/screen.h"
#include "console/text_cursor.h"
#include "timing/tones.h"

namespace boxel {

class PassObserver;

class Host {
 public:
  virtual ~Host() = default;

  // The display the console draws on (a window, or nothing in a headless run).
  virtual Display& display() = 0;
  // Where the text cursor stands at start: from the terminal, or row 1, column 1.
  virtual TextCursor startCursor() = 0;
  // How the run's clock passes: virtually (headless) or in step with real time, feeding the
  // script's keys and the keyboard into the queue.
  virtual std::unique_ptr<Timeline> makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                                 const Screen& screen) = 0;
  // The local time of day now, for a run not given one to seed from.
  virtual TimeOfDay localTimeOfDay() = 0;
  // The tone service, running on the sound device or on the run's own clock. Built once.
  virtual Tones& tones(RunClock& clock, Timeline& timeline) = 0;
  // Silences every tone and closes the recording, if any. Safe to call more than once.
  virtual void finishTones() = 0;
  // Writes the graphics screen to a PNG file; throws OutputFileError on failure.
  virtual void writeScreenshot(const std::string& path, const Screen& screen) = 0;

  // Starts recording the run, if asked to: creates the file and returns the observer to tell
  // of every pass when frames are taken pass by pass (nullptr when they are taken some other
  // way, or nothing is recorded). Throws std::runtime_error when the file cannot be created.
  virtual PassObserver* startRecording(const RunClock&, const Screen&) { return nullptr; }
  // Ends the recording with the screen as the run leaves it and puts the file in place.
  // Throws std::runtime_error naming the file when it could not be written whole. A recording
  // never finished (a fatal error) is removed when the host goes.
  virtual void finishRecording(const Screen&) {}
};

}  // namespace boxel
