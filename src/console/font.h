#pragma once
// The 8 x 8 font of the text on the graphics screen, built into the program.

#include <array>
#include <cstdint>

namespace boxel {

// Eight pixel rows, top first; in each row bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// Indexed by character code. Codes 33 to 126 have their glyphs; the blank (32) and every code
// outside 32 to 126 have no pixel set. Generated from a console font at build time.
extern const std::array<Glyph, 256> kFontGlyphs;

inline const Glyph& glyph(unsigned char code) { return kFontGlyphs[code]; }

}  // namespace boxel
