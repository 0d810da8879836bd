// The --fps text over the presented picture: its box sits in the picture's top left corner,
// inside the picture at every size, the text is the console's glyphs in white on black, and
// nothing outside the box is touched.
#include "host/picture/overlay_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/font.h"

namespace boxel {
namespace {

TEST(OverlayText, TheBoxSitsInsideThePictureAtItsTopLeftCorner) {
  for (const PixelRect picture : {PixelRect{0, 0, 320, 240}, PixelRect{240, 0, 1440, 1080}, PixelRect{0, 32, 1280, 960},
                                  PixelRect{5, 5, 40, 30}, PixelRect{0, 0, 200, 150}}) {
    const PixelRect box = overlayBox(picture);
    ASSERT_GT(box.width, 0);
    EXPECT_GE(box.x, picture.x);
    EXPECT_GE(box.y, picture.y);
    EXPECT_LE(box.x + box.width, picture.x + picture.width);
    EXPECT_LE(box.y + box.height, picture.y + picture.height);
    EXPECT_LT(box.x - picture.x, picture.width / 4);  // in the corner, not across the picture
  }
  // Larger pictures get larger, still small, text: 8-pixel characters and a border.
  EXPECT_EQ(overlayBox({0, 0, 640, 480}).height, 12);
  EXPECT_EQ(overlayBox({240, 0, 1440, 1080}).height, 24);
}

// Both rates, each within its bounds, and the widest text whole in the box, which fits the
// page's 320 x 200 canvas.
TEST(OverlayText, ShowsTheDrawingsFramesAndThePicturesShownPerSecond) {
  char text[kOverlayColumns + 1];
  formatFrameRates(70.0, 60.0, text);
  EXPECT_EQ(std::string(text), "70.0 fps, 60.0 pictures/s");
  formatFrameRates(1e9, -1.0, text);
  EXPECT_EQ(std::string(text), "9999.9 fps, 0.0 pictures/s");
  formatFrameRates(1e9, 1e9, text);
  EXPECT_EQ(std::string(text), "9999.9 fps, 9999.9 pictures/s");
  const PixelRect canvas{0, 0, 320, 200};
  const PixelRect box = overlayBox(canvas);
  EXPECT_GE(box.width, static_cast<int>(std::string(text).size()) * 8) << "the text is cut";
  EXPECT_LE(box.x + box.width, canvas.width);
}

TEST(OverlayText, DrawsTheGlyphsWhiteOnBlackAndNothingOutsideTheBox) {
  const PixelRect picture{0, 0, 640, 480};
  const int width = 640, height = 480;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0x123456u);
  char text[kOverlayColumns + 1];
  formatFrameRates(70.04, 59.94, text);
  EXPECT_EQ(std::string(text), "70.0 fps, 59.9 pictures/s");
  drawOverlay(out.data(), width, picture, text);
  const PixelRect box = overlayBox(picture);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = out[static_cast<std::size_t>(y * width + x)];
      const bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
      if (!inside) {
        ASSERT_EQ(pixel, 0x123456u) << x << "," << y;
        continue;
      }
      // Text starts 2 pixels in from the box; character k covers columns 8k to 8k+7 after that.
      const int column = x - box.x - 2, row = y - box.y - 2;
      bool ink = false;
      if (row >= 0 && row < 8 && column >= 0 && column / 8 < static_cast<int>(std::string(text).size())) {
        const Glyph& bits = glyph(static_cast<unsigned char>(text[column / 8]));
        ink = (bits[static_cast<std::size_t>(row)] >> (7 - column % 8)) & 1;
      }
      ASSERT_EQ(pixel & 0xFFFFFFu, ink ? 0xFFFFFFu : 0x000000u) << x << "," << y;
    }
}

}  // namespace
}  // namespace boxel
