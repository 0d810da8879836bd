#include "pattern/box_pattern.h"

#include <gtest/gtest.h>

#include "support/program_fixture.h"

namespace boxel {
namespace {

using test::makeRig;

TEST(StepBoxes, OffsetsWrapByTruncatingRemainder) {
  struct Case {
    std::int16_t x, dx, expectedX;
    std::int16_t y, dy, expectedY;  // expectedY is before the final negation
  };
  const Case cases[] = {
      {149, 1, 0, 98, 1, 0},      // reaching 150 or 99 falls back to 0
      {-149, -1, 0, -98, -1, 0},  // so does -150 or -99
      {0, -1, -1, 0, -1, -1},     // and the walk goes on on the negative side
      {5, 0, 5, 101, 1, 3},       // a chosen y above the walking range: 102 rem 99
  };
  for (const Case& c : cases) {
    BoxPattern b;
    b.x1 = b.x2 = c.x;
    b.dx1 = b.dx2 = c.dx;
    b.y1 = b.y2 = c.y;
    b.dy1 = b.dy2 = c.dy;
    stepBoxes(b);
    EXPECT_EQ(b.x1, c.expectedX) << c.x;
    EXPECT_EQ(b.x2, c.expectedX) << c.x;
    EXPECT_EQ(b.y1, -c.expectedY) << c.y;
    EXPECT_EQ(b.y2, -c.expectedY) << c.y;
  }
}

TEST(DrawMirroredBoxes, DrawsFourMirroredOutlinesAndNegatesY) {
  auto rig = makeRig();
  rig->console.enterGraphicsMode();
  BoxPattern& b = rig->state.pattern;
  b = {10, -20, 30, -40, 0, 0, 0, 0, 4};
  drawMirroredBoxes(rig->program.pattern());
  EXPECT_EQ(b.colour, 5);
  EXPECT_EQ(b.y1, 20);
  EXPECT_EQ(b.y2, 40);
  EXPECT_EQ(b.x1, 10);
  const Screen& s = rig->screen;
  // The corners of the four boxes: right/left of the centre and above/below it.
  for (int sx : {1, -1})
    for (int sy : {1, -1}) {
      EXPECT_EQ(s.at(155 + sx * 10, 103 + sy * -20), 5);
      EXPECT_EQ(s.at(155 + sx * 30, 103 + sy * -40), 5);
    }
  EXPECT_EQ(s.at(155, 103), 0);  // the centre lies inside every box
}

TEST(DrawMirroredBoxes, ColourWrapsIn16BitsAnd256DrawsInTheBackground) {
  auto rig = makeRig();
  rig->console.enterGraphicsMode();
  rig->screen.pixels.fill(7);
  BoxPattern& b = rig->state.pattern;
  b = {20, 10, 40, 30, 0, 0, 0, 0, 255};
  drawMirroredBoxes(rig->program.pattern());
  EXPECT_EQ(rig->screen.at(175, 113), 0);
  b.colour = 32767;
  drawMirroredBoxes(rig->program.pattern());
  EXPECT_EQ(b.colour, -32768);
  EXPECT_EQ(rig->screen.at(175, 113), 0);  // -32768 has low byte 0
}

// The generator state from which the next value drawn is firstValue / 2^24.
void drawNextFrom(test::ProgramRig& rig, std::uint32_t firstValue) {
  rig.random.setState(test::stateBefore(firstValue));
}

// Worked examples. Values are written as generator states, the value being the state / 2^24;
// each case gives the first value drawn, the fields it must produce and the state of the last
// value drawn.
TEST(NewBoxes, FourValuesInTheOrderX1X2Y1Y2ThenTheDrawing) {
  struct Case {
    std::uint32_t firstValue;
    std::int16_t x1, x2, y1, y2;
    std::uint32_t lastValue;
  };
  const Case cases[] = {
      // 0.125 x 100 + 1 = 13.5 goes to the even 14; 0.38914 x 100 + 1 = 39.91 gives 40;
      // 0.48264 x 14 = 6.757 gives 7; 0.73186 x 40 = 29.27 gives 29.
      {2097152, 14, 40, 7, 29, 12278613},
      // 0.375 x 100 + 1 = 38.5 goes to the even 38; 64.91 gives 65; 0.73264 x 38 = 27.84
      // gives 28; 0.98186 x 65 = 63.82 gives 64.
      {6291456, 38, 65, 28, 64, 16472917},
      // The first values after the start state: 71.55 gives 72, 54.34 gives 54,
      // 0.57952 x 72 = 41.73 gives 42, 0.28956 x 54 = 15.64 gives 16.
      {11837123, 72, 54, 42, 16, 4858052},
      // 1090519 x 100 / 2^24 + 1 = 7.4999998 gives 7 (rounded to a single it would be 7.5,
      // and 8); 57.96 gives 58; 0.37757 x 7 = 2.643 gives 3; 0.42589 x 58 = 24.70 gives 25.
      {1090519, 7, 58, 3, 25, 7145384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstValue);
    auto rig = makeRig();
    rig->console.enterGraphicsMode();
    drawNextFrom(*rig, c.firstValue);
    newBoxes(rig->program.pattern());
    const BoxPattern& b = rig->state.pattern;
    EXPECT_EQ(b.x1, c.x1);
    EXPECT_EQ(b.x2, c.x2);
    EXPECT_EQ(b.y1, c.y1);
    EXPECT_EQ(b.y2, c.y2);
    EXPECT_EQ(rig->random.state(), c.lastValue);
    EXPECT_EQ(b.dx1, 0);     // the steps stay
    EXPECT_EQ(b.colour, 1);  // the drawing raised it
    // The first box lies right of and above the centre, its mirror images around it.
    EXPECT_EQ(rig->screen.at(155 + c.x1, 103 - c.y1), 1);
    EXPECT_EQ(rig->screen.at(155 - c.x2, 103 + c.y2), 1);
  }
}

TEST(NewSteps, FiveValuesInTheOrderDx1Dx2Dy1Dy2Colour) {
  struct Case {
    std::uint32_t firstValue;
    std::int16_t dx1, dx2, dy1, dy2, colour;
    std::uint32_t lastValue;
  };
  // A step is -1 for the states up to 5592405, 0 from 5592406 to 11184810, +1 from 11184811.
  const Case cases[] = {
      {5592405, -1, 0, 0, 0, 44, 3322025},     // then 7287492, 10884727, 6551390; 43.76 gives 44
      {5592406, 0, 0, 1, 0, 161, 12189946},    // 7108289, 13008512, 9052995; 160.57 gives 161
      {11184810, 0, -1, 1, 1, 152, 11550862},  // 1754821, 15769204, 11309927; 152.16 gives 152
      {11184811, 1, -1, -1, 1, 48, 3641567},   // 1575618, 1115773, 13811532; 47.97 gives 48
      // The fifth value is exactly 0.5: 110.5 goes to the even 110.
      {8026236, 0, 1, -1, -1, 110, 8388608},
      // The fifth value: 4896518 x 221 / 2^24 = 64.5000027 gives 65. Rounded to a single, the
      // product would be 64.5 and go to 64.
      {2282402, -1, 1, 1, 1, 65, 4896518},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstValue);
    auto rig = makeRig();
    drawNextFrom(*rig, c.firstValue);
    newSteps(rig->program.pattern());
    const BoxPattern& b = rig->state.pattern;
    EXPECT_EQ(b.dx1, c.dx1);
    EXPECT_EQ(b.dx2, c.dx2);
    EXPECT_EQ(b.dy1, c.dy1);
    EXPECT_EQ(b.dy2, c.dy2);
    EXPECT_EQ(b.colour, c.colour);
    EXPECT_EQ(rig->random.state(), c.lastValue);
    EXPECT_EQ(b.x1, 0);  // the corners do not change
  }
}

TEST(NewBackground, ThreeLevelsBlueRedGreenThenClears) {
  struct Case {
    std::uint32_t firstValue;
    Rgb6 background;
    std::uint32_t lastValue;
  };
  const Case cases[] = {
      // Blue: 0.5 x 61 + 1 = 31.5 goes to the even 32; red: 4431555 gives 17.11, so 17;
      // green: 14388858 gives 53.32, so 53.
      {8388608, {17, 53, 32}, 14388858},
      // Blue: 3437954 gives 13.4999996, so 13 (rounded to a single it would be 13.5, and 14);
      // red: 14075453 gives 52.18, so 52; green: 3178508 gives 12.56, so 13.
      {3437954, {52, 13, 13}, 3178508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstValue);
    auto rig = makeRig();
    rig->console.enterGraphicsMode();
    rig->screen.pixels.fill(9);
    drawNextFrom(*rig, c.firstValue);
    newBackground(rig->program.pattern());
    EXPECT_EQ(rig->screen.palette[0], c.background);
    EXPECT_EQ(rig->random.state(), c.lastValue);
    for (Attribute a : rig->screen.pixels) ASSERT_EQ(a, 0);
  }
}

}  // namespace
}  // namespace boxel
