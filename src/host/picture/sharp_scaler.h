#pragma once
// Enlarges the 320 x 200 screen to any picture size on the processor, for the window: as if the
// screen were first enlarged by a whole factor (prescaleFactor) and then smoothly shrunk to the
// picture size. Each output pixel is either one screen pixel's colour or, where it straddles the
// edge between two screen pixels, a mix of just those two, so all rows (and columns) come out
// equally tall and no edge spreads over more than one output pixel. Used by the presenters that
// draw on the processor; the graphics processor's draws the same picture with two textures. The
// output files take the nearest screen pixel instead (nearest_scaling.h).

#include <array>
#include <cstdint>
#include <vector>

#include "console/damage.h"
#include "console/screen.h"
#include "host/picture/palette_lookup.h"
#include "host/picture/present_layout.h"

namespace boxel {

// Where an output row or column takes its colour: screen row/column `index`, mixed with
// index + 1 by weight/256 (0: index alone).
struct ScaleTap {
  std::uint16_t index = 0;
  std::uint16_t weight = 0;
  friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};

// The taps for `outputs` output pixels along an axis of `inputs` screen pixels.
void computeTaps(int inputs, int outputs, std::vector<ScaleTap>& taps);

class SharpScaler {
 public:
  // Room for pictures up to this size, so that later size changes within it allocate nothing.
  void reserve(int maxWidth, int maxHeight);
  void setSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<ScaleTap>& columns() const { return columns_; }
  const std::vector<ScaleTap>& rows() const { return rows_; }

  // Writes the picture of the screen's attributes through the lookup; rows pitchPixels apart.
  void scale(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels);

  // The picture's pixels that take any colour from the screen pixels of `rect`, in picture
  // coordinates (x, y from the picture's top left corner).
  PixelRect outputOf(const PixelRect& rect) const;
  // Writes only the picture pixels of outputOf(rect), exactly as scale() writes them; `out` is
  // the picture's top left corner as for scale(). Returns outputOf(rect).
  PixelRect scaleRect(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels,
                      const PixelRect& rect);
  // Writes the picture pixels of `area` (picture coordinates, within the picture) exactly as
  // scale() writes them, but with `out` at the area's own top left corner and its rows
  // pitchPixels apart: with pitchPixels == area.width, packed one after another, as a small
  // staging buffer wants them.
  void scaleArea(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels,
                 const PixelRect& area);

 private:
  void scaleRow(const Attribute* row, const PaletteLookup& lookup, std::uint32_t* out, int first, int end) const;
  // Screen row y enlarged across, columns first to end of the picture: from the cache, or made
  // now into a slot of it.
  const std::uint32_t* scaledRow(const Screen& screen, const PaletteLookup& lookup, int y, int first, int end);

  int width_ = 0;
  int height_ = 0;
  std::vector<ScaleTap> columns_;
  std::vector<ScaleTap> rows_;
  int repeat_ = 0;  // each screen pixel's copies across when the columns need no mixing, else 0
  // For screen column k: the first picture column that reads column k or a later one
  // (firstColumn_), and the first that reads only columns from k on (endColumn_); the same
  // for rows. A change of columns a to b-1 touches picture columns firstColumn_[a] to
  // endColumn_[b] - 1.
  std::array<int, kScreenWidth + 1> firstColumn_{};
  std::array<int, kScreenWidth + 1> endColumn_{};
  std::array<int, kScreenHeight + 1> firstRow_{};
  std::array<int, kScreenHeight + 1> endRow_{};
  // The last two screen rows enlarged across, in rowCache_'s first two rows (its third holds a
  // row mixed from two). Output rows only ever move down the screen.
  struct CachedRow {
    int y = -1;
    const std::uint32_t* colours = nullptr;
  };
  CachedRow cache_[2];
  std::vector<std::uint32_t> rowCache_;
};

// Mixes two 0xAARRGGBB colours, weight/256 of b (weight 0 to 256); alpha comes out full.
inline std::uint32_t mixColours(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const std::uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

}  // namespace boxel
