#pragma once
// Turns attributes into the colours shown: a 256-entry table built from the palette registers
// at each refresh, then one table look-up per pixel.

#include <array>
#include <cstdint>

#include "base/pixel_rect.h"
#include "console/screen.h"

namespace boxel {

// 0xFFRRGGBB for each attribute: 32-bit ARGB, fully opaque, which also reads as XRGB.
using PaletteLookup = std::array<std::uint32_t, 256>;

// A 6-bit level L as an 8-bit intensity: L/63 of full, rounded to nearest. Every picture the
// host shows or writes converts its levels through this one function.
inline constexpr int kLargestLevel = 63;
inline constexpr int kLargestIntensity = 255;
constexpr std::uint8_t intensityOfLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * kLargestIntensity + kLargestLevel / 2) / kLargestLevel);
}

void buildPaletteLookup(const std::array<Rgb6, 256>& registers, PaletteLookup& lookup);

// Writes the 320 x 200 colours of the screen's attributes; rows are pitchPixels apart.
void convertPixels(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels);
// The same for the pixels of `rect` alone; `out` is the whole picture's top left corner.
void convertPixels(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels,
                   const PixelRect& rect);

}  // namespace boxel
