/*
 * Builds the table that turns each attribute into its shown colour from the palette registers,
 * then fills the 320 x 200 picture through it, whole or for one rectangle.
 */
#include "host/picture/palette_lookup.h"

#include <cstddef>

namespace boxel {

void buildPaletteLookup(const std::array<Rgb6, 256>& registers, PaletteLookup& lookup) {
  for (std::size_t k = 0; k < registers.size(); ++k) {
    const Rgb6 level = registers[k];
    // The top byte is always 0xFF, so outputs that read alpha see opaque pixels; level 32 gives
    // (8160 + 31) / 63 = 130.
    lookup[k] = 0xFF000000u | (std::uint32_t{intensityOfLevel(level.red)} << 16) |
                (std::uint32_t{intensityOfLevel(level.green)} << 8) | std::uint32_t{intensityOfLevel(level.blue)};
  }
}

void convertPixels(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels) {
  const Attribute* in = screen.pixels.data();
  for (int y = 0; y < kScreenHeight; ++y) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitchPixels;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = lookup[in[x]];
    in += kScreenWidth;
  }
}

void convertPixels(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels,
                   const PixelRect& rect) {
  // Rows and columns index the whole picture with no bounds check, so rect must lie inside the
  // screen.
  for (int y = rect.y; y < rect.bottom(); ++y) {
    const Attribute* in = screen.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitchPixels;
    for (int x = rect.x; x < rect.right(); ++x) row[x] = lookup[in[x]];
  }
}

}  // namespace boxel
