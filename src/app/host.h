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
  // Where the text cursor stands at start: row 1, column 1, or the start row asked for.
  virtual TextCursor startCursor() = 0;
  // How the run's clock passes: virtually (headless) or in step with real time, feeding the
  // script's keys and the keyboard into the queue.
  virtual std::unique_ptr<Timeline> makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                                 const Screen& screen) = 0;
  // The local time of day now, for a run not given one to seed from.
  virtual TimeOfDay localTimeOfDay() = 0;
  // The tone service, running on the sound device or on the run's own clock. Built once;
  // throws OutputFileError when its recording cannot be created.
  virtual Tones& tones(RunClock& clock, Timeline& timeline) = 0;
  // Silences every tone and closes the recording, if any (OutputFileError when it could not
  // be written). Safe to call more than once.
  virtual void finishTones() = 0;
  // Writes the graphics screen to a PNG file; throws OutputFileError on failure.
  virtual void writeScreenshot(const std::string& path, const Screen& screen) = 0;

  // Opens the run's output files before anything is shown (the screenshot's, written at the
  // end; the recording's) and starts recording, if asked to. Returns the observer to tell of
  // every pass (nullptr when nothing wants to know). Throws OutputFileError when a file cannot
  // be created.
  virtual PassObserver* startRecording(const RunClock&, const Screen&) { return nullptr; }
  // Ends the recording with the screen as the run leaves it and puts the file in place.
  // Throws OutputFileError naming the file when it could not be written whole. A recording
  // never finished (a fatal error) is removed when the host goes.
  virtual void finishRecording(const Screen&) {}
  // Gives up every output not yet written (the files opened at start, the recordings, whose
  // temporary files go) and silences the tones: for a run refused at start, and for an end
  // that cannot unwind the program (a display lost in the middle of a call into it).
  virtual void dropUnwrittenOutputs() {}
};

}  // namespace boxel
