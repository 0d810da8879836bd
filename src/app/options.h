#pragma once
// What a run is asked for: the options of the command line (or of the page's address).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/key_script.h"
#include "base/time_of_day.h"

namespace boxel {

// The size of a scaled picture in pixels: a wallpaper screenshot (--screenshot-size) or the
// frames of a GIF recording (--gif-size).
struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

struct Options {
  bool window = false;
  int scale = 0;                      // 0: the largest that fits the display, at least 2
  int frameRate = kDefaultFrameRate;  // frames per second at the starting delay of 128 polls
  bool showFps = false;               // show the drawing's frames and the pictures shown per second
  bool mute = false;
  std::string wavPath;  // empty: no recording
  bool headless = false;
  std::optional<TimeOfDay> timeOfDay;
  std::vector<ScriptedKey> keys;
  std::string recordKeysPath;  // empty: keys are not recorded
  // Where the text cursor starts: row 1 unless started as if from a text screen whose cursor
  // stood on this row (1 to 25), or on the row the terminal reports.
  std::optional<int> startRow;
  bool startRowFromTerminal = false;
  std::optional<std::uint64_t> frames;
  std::string screenshotPath;                 // empty: no screenshot
  std::optional<PictureSize> screenshotSize;  // none: the indexed 320 x 200 picture
  std::string gifPath;                        // empty: no animated recording
  std::uint64_t gifEvery = 1;                 // headless: a recorded frame every this many passes
  std::optional<PictureSize> gifSize;         // none: the raw 320 x 200 screen
  std::string tail;                           // the tail arguments joined by single blanks, not yet normalised
  // Screensaver mode: draw into an existing X window (--window-id, or the daemon's
  // XSCREENSAVER_WINDOW) or into the root window of the display (--root).
  std::optional<unsigned long> windowId;
  bool root = false;
  // Screensaver mode on Wayland: draw over every window, on the compositor's overlay layer (--overlay).
  bool overlay = false;
  bool help = false;
  bool version = false;
  friend bool operator==(const Options&, const Options&) = default;
};

}  // namespace boxel
