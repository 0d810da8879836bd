/*
 * Checks the pure helpers the window presenter builds on: where the 4:3 picture sits in a window,
 * how far the screen is prescaled, how fractional scales and the default window scale come out,
 * and how six-bit register levels become opaque 32-bit pixels. None of these tests needs a window
 * or a console, only the values these helpers return. The last test converts a whole screen twice,
 * building the lookup from the registers each time, which is the order a present takes.
 */
#include "host/picture/present_layout.h"

#include <gtest/gtest.h>

#include "host/picture/palette_lookup.h"

namespace boxel {
namespace {

// 1920x1080 is limited by its height: 1080 * 4 / 3 = 1440 wide, centred at (1920 - 1440) / 2 =
// 240; 1366x768 gives 1024 wide at (1366 - 1024) / 2 = 171; 811 * 4 / 3 = 1081.33 rounds to fill
// 1081x811.
TEST(PresentLayout, PictureIsTheLargestCentredFourByThreeRectangle) {
  struct Case {
    int width, height;
    PixelRect expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {800, 800, {0, 100, 800, 600}},      // bars above and below
      {1366, 768, {171, 0, 1024, 768}},
      {1081, 811, {0, 0, 1081, 811}},  // 4:3 to the nearest pixel
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureRect(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

// The factor is the smallest whole multiple of 320x200 that reaches the picture in both
// directions, capped by the second argument: 1440x1080 needs 1080 / 200 = 5.4, so 6 (width alone
// would need 5); with a cap of 4 it stays 4; an empty picture still gives 1.
TEST(PresentLayout, PrescaleCoversTheFinalSizeInBothDirections) {
  EXPECT_EQ(prescaleFactor({0, 0, 640, 480}, 16), 3);  // 480 / 200 = 2.4
  EXPECT_EQ(prescaleFactor({0, 0, 320, 240}, 16), 2);
  EXPECT_EQ(prescaleFactor({0, 0, 1280, 800}, 16), 4);  // exact: no smoothing needed
  EXPECT_EQ(prescaleFactor({240, 0, 1440, 1080}, 16), 6);
  EXPECT_EQ(prescaleFactor({240, 0, 1440, 1080}, 4), 4);  // the renderer's texture limit
  EXPECT_EQ(prescaleFactor({0, 0, 0, 0}, 16), 1);
}

TEST(PresentLayout, FractionalScaleRoundsHalfwayAwayFromZero) {
  struct Case {
    int length, scale120, expected;
  };
  const Case cases[] = {
      {640, 180, 960},    // 1.5, exact
      {641, 180, 962},    // 961.5 rounds up
      {958, 210, 1677},   // 1.75: 1676.5
      {959, 150, 1199},   // 1.25: 1198.75
      {1097, 210, 1920},  // 1919.75
      {320, 120, 320},    // 1
      {0, 180, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scaledLength(c.length, c.scale120), c.expected) << c.length << " at " << c.scale120;
}

// None of these cases falls below 2, even where 320x240 leaves no room for more, and 7680x4320
// gives 10.
TEST(PresentLayout, DefaultWindowScaleFitsTheDisplay) {
  EXPECT_EQ(defaultWindowScale(1920, 1050), 4);
  EXPECT_EQ(defaultWindowScale(1280, 1024), 4);
  EXPECT_EQ(defaultWindowScale(800, 600), 2);
  EXPECT_EQ(defaultWindowScale(320, 240), 2);  // at least 2
  EXPECT_EQ(defaultWindowScale(7680, 4320), 10);
}

// The cases fit a six-bit level mapped onto 0..255 and rounded: 1 * 255 / 63 = 4.05 gives 4, 32
// gives 129.5 rounded up to 130, and 63 reaches 255 exactly.
TEST(PaletteLookup, LevelsBecomeRoundedIntensities) {
  EXPECT_EQ(intensityOfLevel(0), 0);
  EXPECT_EQ(intensityOfLevel(1), 4);
  EXPECT_EQ(intensityOfLevel(32), 130);
  EXPECT_EQ(intensityOfLevel(42), 170);
  EXPECT_EQ(intensityOfLevel(63), 255);
}

TEST(PaletteLookup, EveryPixelShowsItsRegisterNow) {
  static Screen screen;
  screen.pixels.fill(0);
  screen.at(5, 7) = 15;
  screen.at(319, 199) = 15;
  screen.palette[0] = {5, 10, 20};
  screen.palette[15] = {63, 63, 63};
  PaletteLookup lookup{};
  buildPaletteLookup(screen.palette, lookup);

  // 330 - 320 = 10 words at the end of each row belong to no pixel and must keep 0xDEADBEEF, which
  // out[kPitch - 1] checks.
  constexpr int kPitch = 330;  // rows wider than the screen: the gap is left alone
  static std::uint32_t out[kPitch * kScreenHeight];
  std::fill(std::begin(out), std::end(out), 0xDEADBEEFu);
  convertPixels(screen, lookup, out, kPitch);
  // Register 0's levels 5, 10 and 20 round to 20, 40 and 81, packed with opaque alpha and red in
  // bits 16 to 23.
  const std::uint32_t background = 0xFF000000u | (20u << 16) | (40u << 8) | 81u;
  EXPECT_EQ(out[0], background);
  EXPECT_EQ(out[7 * kPitch + 5], 0xFFFFFFFFu);
  EXPECT_EQ(out[199 * kPitch + 319], 0xFFFFFFFFu);
  EXPECT_EQ(out[199 * kPitch + 318], background);
  EXPECT_EQ(out[kPitch - 1], 0xDEADBEEFu);

  // A new colour for register 0 recolours the whole background at the next conversion.
  screen.palette[0] = {63, 0, 0};
  buildPaletteLookup(screen.palette, lookup);
  convertPixels(screen, lookup, out, kPitch);
  EXPECT_EQ(out[100 * kPitch + 100], 0xFFFF0000u);
  EXPECT_EQ(out[7 * kPitch + 5], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace boxel
