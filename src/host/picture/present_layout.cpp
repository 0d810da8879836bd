/*
 * Places the 4:3 picture inside an output, picks a prescale factor, scales lengths in 120ths, and
 * chooses the default window scale.
 */
#include "host/picture/present_layout.h"

#include <algorithm>

#include "console/screen.h"

namespace boxel {

PixelRect pictureRect(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  PixelRect rect;
  // Wider than 4:3: full height, bars left and right; otherwise full width, bars above and below.
  if (static_cast<long>(outputWidth) * 3 >= static_cast<long>(outputHeight) * 4) {
    rect.height = outputHeight;
    // Rounded to nearest and capped by the output: 1000 x 600 gives width (2400 + 1) / 3 = 800, so
    // x = 100.
    rect.width = std::min(outputWidth, static_cast<int>((outputHeight * 4L + 1) / 3));
  } else {
    rect.width = outputWidth;
    rect.height = std::min(outputHeight, static_cast<int>((outputWidth * 3L + 2) / 4));
  }
  rect.x = (outputWidth - rect.width) / 2;
  rect.y = (outputHeight - rect.height) / 2;
  return rect;
}

int prescaleFactor(const PixelRect& picture, int maxFactor) {
  // Rounding up makes the prescaled screen cover the picture: 700 x 500 gives max(3, 3) = 3.
  const int across = (picture.width + kScreenWidth - 1) / kScreenWidth;
  const int down = (picture.height + kScreenHeight - 1) / kScreenHeight;
  return std::clamp(std::max(across, down), 1, std::max(maxFactor, 1));
}

int scaledLength(int length, int scale120) {
  const long product = static_cast<long>(length) * scale120;
  // Halves round away from zero: length 5 at 132 gives (660 + 60) / 120 = 6.
  return static_cast<int>(product >= 0 ? (product + 60) / 120 : -((-product + 60) / 120));
}

int defaultWindowScale(int usableWidth, int usableHeight) {
  const int fits = std::min(usableWidth / kWindowUnitWidth, usableHeight / kWindowUnitHeight);
  return std::clamp(fits, kSmallestDefaultScale, kLargestScale);
}

}  // namespace boxel
