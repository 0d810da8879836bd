#pragma once
// A short line of text drawn over the presented picture (the --fps frame rate): the console's
// 8 x 8 glyphs, enlarged by a whole factor, white on an opaque black box. It lives in the
// presenter's output only, never in the program's screen, screenshots or recordings.

#include <cstdint>
#include <string_view>

#include "host/picture/present_layout.h"

namespace boxel {

// Room for this many characters; longer text is cut.
inline constexpr int kOverlayColumns = 30;

// Where the box goes for a picture rectangle: its top left corner, sized for kOverlayColumns
// characters at a factor that keeps the text small but readable for the picture's height.
PixelRect overlayBox(const PixelRect& picture);

// Draws the box and the text into `out` (0xRRGGBB pixels, rows pitchPixels apart, with `out`
// the output's top left corner); the box is overlayBox(picture).
void drawOverlay(std::uint32_t* out, int pitchPixels, const PixelRect& picture, std::string_view text);
// The same box with `out` its own top left pixel.
void drawOverlayBox(std::uint32_t* out, int pitchPixels, const PixelRect& picture, std::string_view text);

// What --fps shows, as text: the drawing's frames per second (passes of the frame loop) and the
// pictures shown per second, which the display's refresh rate bounds, one decimal each:
// "70.0 fps, 60.0 pictures/s".
void formatFrameRates(double framesPerSecond, double picturesPerSecond, char (&text)[kOverlayColumns + 1]);

}  // namespace boxel
