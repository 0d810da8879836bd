#include "host/picture/overlay_text.h"

#include <algorithm>
#include <cstdio>

#include "console/font.h"

namespace boxel {
namespace {

constexpr int kGlyphSize = 8;
constexpr int kPadding = 2;                  // box pixels around the text, before enlarging
constexpr int kMargin = 4;                   // from the picture's corner, before enlarging
constexpr int kHeightPerFactor = 400;        // one more factor per this many picture rows
constexpr std::uint32_t kInk = 0xFFFFFFFFu;  // opaque, for outputs that read the top byte
constexpr std::uint32_t kBox = 0xFF000000u;

int factorFor(const PixelRect& picture) { return std::max(1, picture.height / kHeightPerFactor); }

}  // namespace

PixelRect overlayBox(const PixelRect& picture) {
  const int factor = factorFor(picture);
  PixelRect box{picture.x + kMargin * factor, picture.y + kMargin * factor,
                (kOverlayColumns * kGlyphSize + 2 * kPadding) * factor, (kGlyphSize + 2 * kPadding) * factor};
  // Never outside the picture, however small it is.
  box.width = std::min(box.width, picture.x + picture.width - box.x);
  box.height = std::min(box.height, picture.y + picture.height - box.y);
  if (box.width <= 0 || box.height <= 0) return {};
  return box;
}

void drawOverlay(std::uint32_t* out, int pitchPixels, const PixelRect& picture, std::string_view text) {
  const PixelRect box = overlayBox(picture);
  if (box.width == 0) return;
  drawOverlayBox(out + static_cast<std::ptrdiff_t>(box.y) * pitchPixels + box.x, pitchPixels, picture, text);
}

void drawOverlayBox(std::uint32_t* out, int pitchPixels, const PixelRect& picture, std::string_view text) {
  const PixelRect box = overlayBox(picture);
  const int factor = factorFor(picture);
  for (int y = 0; y < box.height; ++y) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitchPixels;
    // Which glyph row this output row shows, if any.
    const int glyphRow = y / factor - kPadding;
    for (int x = 0; x < box.width; ++x) {
      const int column = x / factor - kPadding;
      std::uint32_t colour = kBox;
      if (glyphRow >= 0 && glyphRow < kGlyphSize && column >= 0) {
        const auto index = static_cast<std::size_t>(column / kGlyphSize);
        if (index < text.size() && index < static_cast<std::size_t>(kOverlayColumns)) {
          const Glyph& bits = glyph(static_cast<unsigned char>(text[index]));
          if ((bits[static_cast<std::size_t>(glyphRow)] >> (7 - column % kGlyphSize)) & 1) colour = kInk;
        }
      }
      row[x] = colour;
    }
  }
}

void formatFrameRates(double framesPerSecond, double picturesPerSecond, char (&text)[kOverlayColumns + 1]) {
  constexpr double kMostShown = 9999.9;  // keeps the widest text within the box
  std::snprintf(text, sizeof text, "%.1f fps, %.1f pictures/s", std::clamp(framesPerSecond, 0.0, kMostShown),
                std::clamp(picturesPerSecond, 0.0, kMostShown));
}

}  // namespace boxel
