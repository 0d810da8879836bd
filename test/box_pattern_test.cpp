#include "pattern/box_pattern.h"

#include <gtest/gtest.h>

#include "program_fixture.h"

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

TEST(NewBoxes, DrawsFourValuesInOrderAndLeavesYPositive) {
  for (std::uint32_t seed : {1u, 77777u, 16000000u, 5592405u}) {
    auto rig = makeRig();
    rig->console.enterGraphicsMode();
    rig->random.setState(seed);
    RandomSource reference;
    reference.setState(seed);
    newBoxes(rig->program.pattern());
    const BoxPattern& b = rig->state.pattern;
    const std::int16_t x1 = roundToInt(static_cast<double>(reference.nextRandom()) * 100 + 1);
    const std::int16_t x2 = roundToInt(static_cast<double>(reference.nextRandom()) * 100 + 1);
    const std::int16_t y1 = roundToInt(static_cast<double>(reference.nextRandom()) * x1);
    const std::int16_t y2 = roundToInt(static_cast<double>(reference.nextRandom()) * x2);
    EXPECT_EQ(b.x1, x1);
    EXPECT_EQ(b.x2, x2);
    EXPECT_EQ(b.y1, y1);
    EXPECT_EQ(b.y2, y2);
    EXPECT_GE(b.y1, 0);
    EXPECT_LE(b.y1, b.x1);
    EXPECT_EQ(rig->random.state(), reference.state());
    EXPECT_EQ(b.colour, 1);  // the drawing raised it
  }
}

TEST(NewSteps, FiveValuesInTheOrderDx1Dx2Dy1Dy2Colour) {
  // Wind the generator back so that the first value is the last state of step -1 and the
  // fifth is exactly 0.5, which rounds to the even colour 110.
  for (std::uint32_t target : {5592405u, 8388608u}) {
    auto rig = makeRig();
    std::uint32_t state = target;
    const int back = target == 5592405u ? 1 : 5;
    for (int i = 0; i < back; ++i) state = test::stateBefore(state);
    rig->random.setState(state);
    RandomSource probe;
    probe.setState(state);
    newSteps(rig->program.pattern());
    const BoxPattern& b = rig->state.pattern;
    std::int16_t steps[4];
    for (std::int16_t& step : steps) step = roundToInt(floorToInt(static_cast<double>(probe.nextRandom()) * 3 - 1));
    EXPECT_EQ(b.dx1, steps[0]);
    EXPECT_EQ(b.dx2, steps[1]);
    EXPECT_EQ(b.dy1, steps[2]);
    EXPECT_EQ(b.dy2, steps[3]);
    EXPECT_EQ(b.colour, roundToInt(static_cast<double>(probe.nextRandom()) * 221));
    if (target == 5592405u) {
      EXPECT_EQ(b.dx1, -1);
    } else {
      EXPECT_EQ(b.colour, 110);
    }
    EXPECT_EQ(b.x1, 0);  // the corners do not change
  }
}

TEST(NewBackground, ThreeLevelsBlueRedGreenThenClears) {
  auto rig = makeRig();
  rig->console.enterGraphicsMode();
  rig->screen.pixels.fill(9);
  rig->random.setState(4242);
  RandomSource reference;
  reference.setState(4242);
  newBackground(rig->program.pattern());
  const auto level = [&] { return static_cast<std::uint8_t>(roundToInt(static_cast<double>(reference.nextRandom()) * 61 + 1)); };
  const std::uint8_t blue = level(), red = level(), green = level();
  EXPECT_EQ(rig->screen.palette[0], (Rgb6{red, green, blue}));
  for (Attribute a : rig->screen.pixels) ASSERT_EQ(a, 0);
}

}  // namespace
}  // namespace boxel
