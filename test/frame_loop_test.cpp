// One pass of the frame loop: its two chances, the key of the previous pass, the poll loop.

#include <gtest/gtest.h>

#include <tuple>

#include "base/errors.h"
#include "support/program_fixture.h"

namespace boxel {
namespace {

using test::keyAt;
using test::makeRig;

// A generator state from which the next two values take neither chance of a pass.
std::uint32_t quietState(std::uint32_t from) {
  for (std::uint32_t s = from;; ++s) {
    RandomSource probe;
    probe.setState(s);
    const double a = probe.nextRandom(), b = probe.nextRandom();
    if (floorToInt(a * 11) != 5 && floorToInt(b * 1000) >= 15) return s;
  }
}

// The drawing starts at 128 polls a frame with timed clearing on, and draws from the seeded
// source in this order: the background, the steps, the boxes, the clear interval. The rigs of
// the other tests start through the program's own startDrawing, so this is where its order is
// held.
TEST(FrameLoop, TheDrawingStartsWithBackgroundStepsBoxesAndInterval) {
  for (const std::uint32_t seed : {12345u, 0u, 0xABCDEFu, 777777u}) {
    auto started = makeRig();
    started->startDrawing(seed);

    auto byHand = makeRig();
    byHand->console.enterGraphicsMode();
    byHand->random.setState(seed);
    newBackground(byHand->program.pattern());
    newSteps(byHand->program.pattern());
    newBoxes(byHand->program.pattern());
    byHand->program.chooseClearInterval();

    const BoxPattern& a = started->state.pattern;
    const BoxPattern& b = byHand->state.pattern;
    EXPECT_EQ(std::tie(a.x1, a.y1, a.x2, a.y2, a.dx1, a.dy1, a.dx2, a.dy2, a.colour),
              std::tie(b.x1, b.y1, b.x2, b.y2, b.dx1, b.dy1, b.dx2, b.dy2, b.colour))
        << seed;
    EXPECT_EQ(started->state.clearInterval, byHand->state.clearInterval) << seed;
    EXPECT_EQ(started->random.state(), byHand->random.state()) << seed;
    EXPECT_EQ(started->screen.pixels, byHand->screen.pixels) << seed;
    EXPECT_EQ(started->state.delay, 128.0f);
    EXPECT_EQ(started->state.timedClear, 1);
  }
}

TEST(FrameLoop, AKeyEndsThePollLoopAndIsActedOnInTheNextPass) {
  auto rig = makeRig({keyAt(0, Key::character('S'))});
  rig->startDrawing();
  ASSERT_TRUE(rig->program.runPass());
  EXPECT_EQ(rig->clock.now, rig->clock.pollCost);  // one poll found the key
  EXPECT_TRUE(rig->state.pendingKey.is('S'));
  EXPECT_TRUE(rig->tones.calls.empty());
  EXPECT_EQ(rig->state.delay, 128);
  ASSERT_TRUE(rig->program.runPass());
  EXPECT_EQ(rig->tones.frequencies(), std::vector<std::int16_t>{1110});
  EXPECT_EQ(rig->state.delay, 256);
  EXPECT_TRUE(rig->state.pendingKey.empty());
  EXPECT_EQ(rig->clock.now, rig->clock.pollCost * (1 + 256));
}

TEST(FrameLoop, ExtendedKeysOnlyEndThePollLoopEarly) {
  auto rig = makeRig({keyAt(0, Key::extended(72)), keyAt(0, Key::breakKey()), keyAt(0, Key::extended(59))});
  rig->startDrawing();
  ASSERT_TRUE(rig->program.runPass());
  EXPECT_EQ(rig->state.pendingKey.view(), std::string_view("\0H", 2));
  ASSERT_TRUE(rig->program.runPass());  // the break key is skipped, F1 is taken
  EXPECT_EQ(rig->state.pendingKey.view(), std::string_view("\0;", 2));
  EXPECT_TRUE(rig->tones.calls.empty());
  EXPECT_EQ(rig->state.delay, 128);
}

TEST(FrameLoop, EscapeLeavesAfterTheTwoChancesWithoutPolling) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->state.pendingKey = KeyText::character(27);
  const std::uint32_t start = quietState(999);
  rig->random.setState(start);
  const Clocks before = rig->clock.now;
  const BoxPattern pattern = rig->state.pattern;
  EXPECT_FALSE(rig->program.runPass());
  RandomSource probe;
  probe.setState(start);
  probe.nextRandom();
  probe.nextRandom();
  EXPECT_EQ(rig->random.state(), probe.state());
  EXPECT_EQ(rig->clock.now, before);
  EXPECT_EQ(rig->state.pattern.colour, pattern.colour);  // nothing drawn
}

// The steps chance is taken when the value drawn comes from the states 7626008 to 9151208,
// the boxes chance for the states 0 to 251658: where value x 11 and value x 1000, taken
// exactly, floor to 5 and to less than 15. A product rounded to a single lands on 5 for some
// states just below the first boundary; the search finds them, and the pass must decide them
// as the exact product does. (No single-precision product x 1000 comes close enough to 15 to
// round onto it, so the boxes chance has no such states; its boundary is held as it stands.)
TEST(FrameLoop, BothChancesAreDecidedOnTheExactProduct) {
  std::vector<std::uint32_t> states =
      test::statesWhereASingleProductDecidesOtherwise(11, [](double floor) { return floor == 5; });
  ASSERT_FALSE(states.empty());
  for (std::uint32_t s : {7626007u, 7626008u, 9151208u, 9151209u}) states.push_back(s);
  // A pass with Escape pending draws its two chances and leaves: the values it drew tell
  // which chances it took.
  auto drawnAfter = [](std::uint32_t first) {
    RandomSource probe;
    probe.setState(first);
    if (first >= 7626008 && first <= 9151208)
      for (int i = 0; i < 5; ++i) probe.nextRandom();  // newSteps
    probe.nextRandom();
    if (probe.state() <= 251658)
      for (int i = 0; i < 4; ++i) probe.nextRandom();  // newBoxes
    return probe.state();
  };
  // The generator's state after such a pass whose first value is `first`.
  auto passFrom = [](std::uint32_t first) {
    auto rig = makeRig();
    rig->startDrawing();
    rig->state.pendingKey = KeyText::character(27);
    rig->random.setState(test::stateBefore(first));
    EXPECT_FALSE(rig->program.runPass());
    return rig->random.state();
  };
  for (std::uint32_t s : states) EXPECT_EQ(passFrom(s), drawnAfter(s)) << "first value from state " << s;
  // The boxes chance on either side of its boundary, after a first value that takes no steps.
  for (std::uint32_t second : {251658u, 251659u}) {
    const std::uint32_t first = test::stateBefore(second);
    ASSERT_FALSE(first >= 7626008 && first <= 9151208);
    EXPECT_EQ(passFrom(first), drawnAfter(first)) << "second value from state " << second;
  }
}

TEST(FrameLoop, EveryPassPollsDelayTimesWithoutAKey) {
  for (float delay : {1.0f, 2.0f, 128.0f, 8388608.0f}) {
    auto rig = makeRig();
    rig->startDrawing();
    rig->state.delay = delay;
    const Clocks before = rig->clock.now;
    ASSERT_TRUE(rig->program.runPass());
    EXPECT_EQ(rig->clock.now - before, static_cast<Clocks>(delay) * rig->clock.pollCost) << delay;
    EXPECT_EQ(rig->state.pollCount, delay + 1) << delay;
  }
}

// The display hears of every frame of the drawing, for the frame rate --fps shows; the entry's
// title screen is no frame.
TEST(FrameLoop, EveryPassTellsTheDisplayThatAFrameBegins) {
  auto rig = makeRig();
  rig->startDrawing();
  EXPECT_EQ(rig->display.framesBegun, 0u);
  for (int pass = 1; pass <= 3; ++pass) rig->pass();
  EXPECT_EQ(rig->display.framesBegun, 3u);
}

TEST(FrameLoop, FromTwoToThe24thOnlyAKeyEndsThePollLoop) {
  {  // a later key ends it
    auto rig = makeRig({keyAt(3000, Key::character('x'))});
    rig->startDrawing();
    rig->state.delay = 16777216.0f;
    ASSERT_TRUE(rig->program.runPass());
    EXPECT_TRUE(rig->state.pendingKey.is('x'));
    EXPECT_EQ(rig->state.pollCount, 16777216.0f);
    EXPECT_GE(rig->clock.now, 3000 * kClocksPerSecond);
  }
  {  // with no key to come, a headless run ends there
    auto rig = makeRig();
    rig->startDrawing();
    rig->state.delay = 33554432.0f;
    EXPECT_THROW(rig->program.runPass(), RunEnded);
  }
}

TEST(FrameLoop, PassLimitEndsTheRunBeforeTheNextPassBegins) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->program.limitPasses(3);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig->program.runPass());
  const std::uint32_t state = rig->random.state();
  EXPECT_THROW(rig->program.runPass(), RunEnded);
  EXPECT_EQ(rig->random.state(), state);  // nothing of the fourth pass happened
  EXPECT_EQ(rig->program.passesBegun(), 3u);
}

}  // namespace
}  // namespace boxel
