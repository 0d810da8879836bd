#pragma once
// What a run needs from the machine it runs on. The desktop build provides an SDL window,
// the terminal, the sound device and PNG files; tests provide fakes.

#include <string>

#include "console/display.h"
#include "console/screen.h"
#include "console/text_cursor.h"
#include "timing/clock.h"
#include "timing/timeline.h"
#include "timing/tones.h"

namespace boxel {

class Host {
 public:
  virtual ~Host() = default;

  // The display the console draws on (a window, or nothing in a headless run).
  virtual Display& display() = 0;
  // Where the text cursor stands at start: from the terminal, or row 1, column 1.
  virtual TextCursor startCursor() = 0;
  // The tone service, running on the sound device or on the run's own clock. Built once.
  virtual Tones& tones(RunClock& clock, Timeline& timeline) = 0;
  // Silences every tone and closes the recording, if any. Safe to call more than once.
  virtual void finishTones() = 0;
  // Writes the graphics screen to a PNG file; throws OutputFileError on failure.
  virtual void writeScreenshot(const std::string& path, const Screen& screen) = 0;
};

}  // namespace boxel
