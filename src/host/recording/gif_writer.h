#pragma once
// An animated GIF file of the 320 x 200 screen (or of a picture of another size made from it),
// streamed out frame by frame through giflib.
//
// The file is an OutputFile: a regular file is written under a temporary name and put in
// place by finish(), so a failed or abandoned recording never leaves half a file behind.
// A failure while frames are written throws OutputFileError at once, so that the run ends
// there; the recording is then given up.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/pixel_rect.h"
#include "console/screen.h"

struct GifFileType;
struct ColorMapObject;

namespace boxel {

class OutputFile;

using PaletteRegisters = std::array<Rgb6, 256>;

// One frame as the file stores it.
struct GifFrame {
  PixelRect rect;               // where on the file's screen the frame's pixels go
  Attribute* pixels = nullptr;  // the rectangle's first pixel (giflib may write to the rows)
  int stride = kScreenWidth;    // pixels from one row of the rectangle to the next
  // Instead of `pixels`: makes row y of the rectangle (rect.width attributes) in `out`, so
  // that a large frame needs one row of memory.
  void (*makeRow)(const void* context, int y, Attribute* out) = nullptr;
  const void* context = nullptr;
  const PaletteRegisters* localPalette = nullptr;  // nullptr: the file's global colours
  int transparent = -1;                            // the attribute that leaves the pixel below, or -1 for none
  unsigned delayCentis = 0;                        // how long the frame stays, in hundredths of a second
};

class GifWriter {
 public:
  // The longest delay one frame can hold.
  static constexpr unsigned kMaxDelayCentis = 65535;

  // Creates the file (or its temporary file) for pictures of width x height; throws
  // OutputFileError when it cannot.
  explicit GifWriter(std::string path, int width = kScreenWidth, int height = kScreenHeight);
  // Removes the temporary file when finish() was never reached.
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Writes the logical screen (width x height) with the global colours and the extension that makes
  // browsers loop the animation forever. Once, before the first frame.
  void begin(const PaletteRegisters& globalPalette);
  // True when the global colours can still be changed after frames have been written: the
  // file is a regular file of our own, and they are filled in by finish().
  bool canReviseGlobalColours() const { return revisable_; }
  // Sets the global colours that finish() puts in the file, in place of those given to begin().
  void reviseGlobalColours(const PaletteRegisters& globalPalette);
  // Appends one frame, drawn over what the frames before it left (nothing is cleared). Throws
  // OutputFileError when it cannot be written (as does begin()); later frames are ignored.
  void putFrame(const GifFrame& frame);
  // Appends a frame that changes nothing (one transparent pixel) and lasts `delayCentis`. Long
  // pauses are many of these: after the first, each is a copy of its bytes with its delay.
  void putPause(unsigned delayCentis);
  // Ends the stream and puts the file in place. Throws OutputFileError for any failure so far
  // that has not been thrown already.
  void finish();

 private:
  static int writeBytes(GifFileType* gif, const unsigned char* data, int length);
  // Appends to the buffer, writing it out when full; false when a write failed (writeError_).
  bool append(const unsigned char* data, std::size_t length);
  bool flush();
  [[noreturn]] void fail(const char* what);
  void loadColourMap(const PaletteRegisters& palette);
  void writeRevisedColours();

  std::string path_;
  int width_;
  int height_;
  std::vector<Attribute> row_;  // one row, for frames made row by row
  std::unique_ptr<OutputFile> file_;
  // What giflib hands over comes in pieces of a few bytes: gathered here, written in blocks.
  std::vector<unsigned char> buffer_;
  std::vector<unsigned char> pauseBytes_;  // the first pause frame as written, for copies
  GifFileType* gif_ = nullptr;
  ColorMapObject* colours_ = nullptr;  // reused for every colour map handed to giflib
  bool revisable_ = false;
  bool revised_ = false;
  PaletteRegisters revisedPalette_{};
  int writeError_ = 0;     // errno of a failed write, 0 if none
  std::string failure_;    // the first thing that went wrong, empty while all is well
  bool reported_ = false;  // failure_ has been thrown by begin() or putFrame()
  bool finished_ = false;
};

}  // namespace boxel
