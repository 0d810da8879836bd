#pragma once
// A run recorded as an animated GIF: pictures of the screen taken at moments of the run's
// clock become frames whose delays add up to the time between them.
//
// Each frame stores only what changed since the frame before: the bounding rectangle of the
// changed pixels, with the unchanged pixels inside it transparent (they compress to almost
// nothing). When the palette registers changed, every pixel may show a new colour, so the
// whole screen is stored with the new colours. A picture equal to the one before only makes
// that frame last longer.
//
// Frames whose palette is the file's global one store no colours of their own. The global
// colours are those of the first palette that lasts beyond one frame: a run's first pictures
// may still show the palette it started with, and every later frame would otherwise carry
// 768 bytes of colours. (A pipe cannot be rewritten, so there they are the first frame's.)
//
// Delays are whole hundredths of a second. Each frame ends at the run's moment rounded to the
// nearest hundredth since the first picture, so rounding never accumulates. Browsers show a
// frame of 0 or 1 hundredth for a tenth of a second, so a picture that would last less than
// two hundredths gives way to the one after it (which then starts that much early). The last
// picture is held a little longer before the animation starts again. A stop signal that finds
// a long pause being written ends it there: the recording then ends on the picture after it.
//
// A recording may be made at another size than 320 x 200: each picture is then shown 4:3, each
// pixel the nearest screen pixel (nearest_scaling.h), with bars in the background colour
// (attribute 0), as the wallpaper screenshot shows it, and a frame stores the output rectangle that shows the screen's
// changed rectangle.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"
#include "console/screen.h"
#include "host/picture/nearest_scaling.h"
#include "host/recording/gif_writer.h"

namespace boxel {

class GifRecording {
 public:
  static constexpr unsigned kShortestDelayCentis = 2;
  // How long the last picture stays before the animation loops: one second.
  static constexpr unsigned kEndHoldCentis = 100;

  // Creates the file; throws OutputFileError when it cannot. A width and height (16 to 16384)
  // enlarge the pictures to that size; 0 x 0 records the 320 x 200 screen as it is.
  explicit GifRecording(std::string path, int width = 0, int height = 0);

  // Takes a picture of the screen as it stands at `moment` (moments never go back). A screen
  // that is not the graphics screen is not recorded.
  void capture(const Screen& screen, Clocks moment);
  // Takes the last picture, writes what is held back and puts the file in place. Throws
  // OutputFileError when the file could not be written whole. When the run never showed the
  // graphics screen nothing is written and the file is left as it was.
  void finish(const Screen& screen, Clocks moment);

 private:
  struct Picture {
    ScreenPixels pixels{};
    PaletteRegisters palette{};
  };

  Picture& shown() { return pictures_[shownIndex_]; }
  Picture& pending() { return pictures_[1 - shownIndex_]; }
  // Hundredths of a second from the first picture to `moment`, rounded to nearest.
  std::uint64_t centisAt(Clocks moment) const;
  // Writes the held-back picture as a frame lasting `delay` hundredths; it becomes the shown one.
  void writePending(std::uint64_t delay);
  void putChanges(unsigned delay);
  // Writes the frame of `rect` (screen pixels): as it is, or enlarged.
  void putRect(const PixelRect& rect, Attribute* pixels, const PaletteRegisters* colours, int transparent,
               unsigned delay);
  // A frame that changes nothing, to carry time beyond what one frame's delay can hold.
  void putPause(unsigned delay);
  const PaletteRegisters* coloursFor(const PaletteRegisters& palette) const;

  std::optional<ScaledPicture> scaled_;  // none: the screen's own size
  GifWriter writer_;
  // What the file shows after the frames written so far, and the picture held back until it
  // is known how long it lasts. Swapped, never copied, when a frame is written.
  std::array<Picture, 2> pictures_;
  int shownIndex_ = 0;
  bool anyShown_ = false;
  bool anyPending_ = false;
  bool finished_ = false;
  bool stopped_ = false;  // a stop signal came while a pause was written: no more pictures
  bool globalChosen_ = false;
  PaletteRegisters globalPalette_{};
  Clocks firstMoment_ = 0;
  std::uint64_t centisWritten_ = 0;
  // The changed rectangle, gathered for the encoder.
  ScreenPixels scratch_{};
};

}  // namespace boxel
