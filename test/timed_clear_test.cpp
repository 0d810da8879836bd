// Timed clearing: where a due clear is delivered decides what the interrupted pass loses.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/program_fixture.h"

namespace boxel {
namespace {

using test::makeRig;
using test::ProgramRig;

enum class Chance { None, NewSteps, NewBoxes };

// A generator state from which the pass's two chances come out as asked.
std::uint32_t stateFor(Chance chance, std::uint32_t from = 1) {
  for (std::uint32_t s = from;; ++s) {
    RandomSource probe;
    probe.setState(s);
    const bool steps = floorToInt(static_cast<double>(probe.nextRandom()) * 11) == 5;
    const bool boxes = floorToInt(static_cast<double>(probe.nextRandom()) * 1000) < 15;
    if (chance == Chance::None && !steps && !boxes) return s;
    if (chance == Chance::NewSteps && steps) return s;
    if (chance == Chance::NewBoxes && !steps && boxes) return s;
  }
}

// Drawing has started and rearmPoint armed a 30-second clear; the clock stands `before`
// clocks short of the Tick on which it falls due.
std::unique_ptr<ProgramRig> rigWithClearDue(Clocks before, std::vector<ScriptedKey> keys = {}) {
  auto rig = makeRig(std::move(keys));
  rig->startDrawing();
  rig->state.clearInterval = 30;
  rig->program.rearmPoint();
  rig->clock.now = 546 * kClocksPerTick - before;
  return rig;
}

std::uint32_t advanced(std::uint32_t state, int draws) {
  RandomSource probe;
  probe.setState(state);
  for (int i = 0; i < draws; ++i) probe.nextRandom();
  return probe.state();
}

TEST(TimedClear, WhereItIsDeliveredDecidesWhatThePassLoses) {
  struct Case {
    const char* where;
    Chance chance;
    KeyText pending;
    Clocks dueIn;      // clocks from the start of the pass to the due Tick
    int drawsBefore;   // random values the pass drew before the delivering check point
    bool stepsChosen;  // whether the pass chose new steps before the clear
  };
  const Case cases[] = {
      {"drawMirroredBoxes after the poll loop", Chance::None, {}, 1000, 2, false},
      {"newSteps at the top of the pass", Chance::NewSteps, {}, 0, 1, false},
      {"newBoxes at the top of the pass", Chance::NewBoxes, {}, 0, 2, false},
      {"newBackground of the Space command", Chance::None, KeyText::character(' '), 0, 2, false},
  };
  for (const Case& c : cases) {
    auto rig = rigWithClearDue(c.dueIn);
    const std::uint32_t start = stateFor(c.chance, 100);
    rig->random.setState(start);
    rig->state.pendingKey = c.pending;
    const BoxPattern before = rig->state.pattern;
    const Rgb6 background = rig->screen.palette[0];
    EXPECT_THROW(rig->program.runPass(), ResumeAtRearmPoint) << c.where;
    // The clear drew its three background levels, four box values and the interval, right
    // after what the pass had drawn: nothing of the rest of the pass happened.
    EXPECT_EQ(rig->random.state(), advanced(start, c.drawsBefore + 3 + 4 + 1)) << c.where;
    const BoxPattern& after = rig->state.pattern;
    EXPECT_EQ(after.dx1, before.dx1) << c.where;
    EXPECT_EQ(after.dy2, before.dy2) << c.where;
    // Only the clear's own drawing raised the colour.
    EXPECT_EQ(after.colour, before.colour + 1) << c.where;
    EXPECT_GE(after.y1, 0) << c.where;  // as newBoxes chose it, not negated by a drawing
    EXPECT_NE(rig->screen.palette[0], background) << c.where;
    EXPECT_TRUE(rig->state.pendingKey == c.pending || c.dueIn > 0) << c.where;
  }
}

TEST(TimedClear, SpaceIsActedOnAgainAfterAClearDuringItsNewBackground) {
  auto rig = rigWithClearDue(0);
  rig->random.setState(stateFor(Chance::None, 500));
  rig->state.pendingKey = KeyText::character(' ');
  EXPECT_THROW(rig->program.runPass(), ResumeAtRearmPoint);
  EXPECT_TRUE(rig->state.pendingKey.is(' '));
  rig->program.rearmPoint();
  const Rgb6 afterClear = rig->screen.palette[0];
  // The next pass clears once more to another background, without boxes.
  rig->random.setState(stateFor(Chance::None, 900));
  rig->state.pendingKey = KeyText::character(' ');
  ASSERT_TRUE(rig->program.runPass());
  EXPECT_NE(rig->screen.palette[0], afterClear);
}

TEST(TimedClear, EscapeWithAClearDueAtTheExitPointEndsInTheFollowingPass) {
  auto rig = rigWithClearDue(kClocksPerTick);
  rig->state.pendingKey = KeyText::character(27);
  rig->random.setState(stateFor(Chance::None, 7000));
  ASSERT_FALSE(rig->program.runPass());
  // The clear falls due as the loop is left: the exit point carries it out instead of ending.
  rig->clock.now += kClocksPerTick;
  const Rgb6 background = rig->screen.palette[0];
  EXPECT_THROW(rig->program.exitPoint(), ResumeAtRearmPoint);
  EXPECT_NE(rig->screen.palette[0], background);
  EXPECT_TRUE(rig->state.pendingKey.is(27));
  rig->program.rearmPoint();
  rig->random.setState(stateFor(Chance::None, 9000));
  EXPECT_FALSE(rig->program.runPass());
  EXPECT_NO_THROW(rig->program.exitPoint());
}

TEST(TimedClear, TheLoopOwningRearmPointEndsOnEscapeAfterAClear) {
  auto rig = rigWithClearDue(0);
  rig->state.pendingKey = KeyText::character(27);
  rig->program.limitPasses(10);  // a safety net: the loop must not run on
  const Rgb6 background = rig->screen.palette[0];
  rig->program.runUntilEscape();
  EXPECT_EQ(rig->program.passesBegun(), 1u);
  EXPECT_NE(rig->screen.palette[0], background);  // delivered at rearmPoint first
}

TEST(TimedClear, DeliveredAtRearmPointItsArmingComesAgainAfterTheHandler) {
  auto rig = rigWithClearDue(0);
  EXPECT_THROW(rig->program.rearmPoint(), ResumeAtRearmPoint);
  // The next rearmPoint arms the new interval from the current moment.
  rig->program.rearmPoint();
  EXPECT_EQ(rig->timer.interval(), TimerEvent::ticksFor(rig->state.clearInterval));
  EXPECT_EQ(rig->timer.countdown(), rig->timer.interval());
}

TEST(TimedClear, FirstClearComesOnThe546thTickAfterRearmPoint) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->state.clearInterval = 30;
  rig->program.rearmPoint();
  rig->program.limitPasses(100000);
  // Run the frame loop until the clear: it lands on the first check point after Tick 546.
  const Rgb6 background = rig->screen.palette[0];
  Clocks clearedAt = 0;
  try {
    while (rig->program.runPass()) {
    }
  } catch (const ResumeAtRearmPoint&) {
    clearedAt = rig->clock.now;
  }
  EXPECT_NE(rig->screen.palette[0], background);
  EXPECT_GE(clearedAt, 546 * kClocksPerTick);
  // Delivered at most one pass (128 polls) after it fell due.
  EXPECT_LT(clearedAt, 546 * kClocksPerTick + 128 * rig->clock.pollCost + rig->clock.pollCost);
}

TEST(TimedClear, RepeatedClearsBehaveLikeTheFirst) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->program.limitPasses(200000);  // about 26 minutes of drawing
  int clears = 0;
  Clocks lastArm = 0;
  for (;;) {
    try {
      rig->program.rearmPoint();
      lastArm = rig->clock.now;
      while (rig->program.runPass()) {
      }
      FAIL() << "no Escape was typed";
    } catch (const ResumeAtRearmPoint&) {
      ++clears;
      // Every clear comes a full interval of Ticks after the arming that preceded it.
      const Clocks armedTick = lastArm / kClocksPerTick;
      EXPECT_GE(rig->clock.now / kClocksPerTick, armedTick + TimerEvent::ticksFor(30));
      EXPECT_GE(rig->state.clearInterval, 30);
      EXPECT_LE(rig->state.clearInterval, 120);
    } catch (const RunEnded&) {
      break;
    }
  }
  EXPECT_GE(clears, 12);
}

}  // namespace
}  // namespace boxel
