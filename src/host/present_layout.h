#pragma once
// Where the 320 x 200 picture goes in a window or on a screen: a 4:3 rectangle, as a VGA
// monitor stretched the 200 lines to its full height, centred with black bars around it.

namespace boxel {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle that fits the output, centred.
PixelRect pictureRect(int outputWidth, int outputHeight);

// The whole-number factor by which the picture is first enlarged with hard pixel edges before
// a smooth scale to the picture rectangle. Chosen at least as large as the final scale in both
// directions, so the smooth step only shrinks and blends no more than one output pixel at a
// pixel edge: edges stay crisp and every row of the picture is equally tall.
int prescaleFactor(const PixelRect& picture, int maxFactor);

// The window scale used when none is asked for: the largest whose 320 x 240 multiple fits the
// usable area of the display, but at least 2 and at most 10.
int defaultWindowScale(int usableWidth, int usableHeight);

}  // namespace boxel
