#pragma once
// Where the 320 x 200 picture goes in a window or on a screen: a 4:3 rectangle, as a VGA
// monitor stretched the 200 lines to its full height, centred with black bars around it.

#include "base/pixel_rect.h"

namespace boxel {

// A window of scale s is s times this size: the 4:3 shape a VGA monitor gave the 320 x 200 screen.
inline constexpr int kWindowUnitWidth = 320;
inline constexpr int kWindowUnitHeight = 240;
inline constexpr int kSmallestDefaultScale = 2;
inline constexpr int kLargestScale = 10;

// The largest 4:3 rectangle that fits the output, centred.
PixelRect pictureRect(int outputWidth, int outputHeight);

// The whole-number factor by which the window's picture is first enlarged (each screen pixel a
// block of one colour) before a smooth scale to the picture rectangle. Chosen at least as large
// as the final scale in both directions, so the smooth step only shrinks and blends no more than
// one output pixel at a pixel edge, and every row of the picture is equally tall.
int prescaleFactor(const PixelRect& picture, int maxFactor);

// The device pixels of `length` surface units at a desktop scale of scale120 / 120, as Wayland's
// fractional scales are given: rounded halfway away from zero.
int scaledLength(int length, int scale120);

// The window scale used when none is asked for: the largest whose window-unit multiple fits the
// usable area of the display, but at least kSmallestDefaultScale and at most kLargestScale.
int defaultWindowScale(int usableWidth, int usableHeight);

}  // namespace boxel
