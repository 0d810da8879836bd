// The single-key commands: their tones, the speed, holding and the pause.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/program_fixture.h"

namespace boxel {
namespace {

using test::keyAt;
using test::makeRig;

TEST(KeyCommands, EachKeyInEitherCase) {
  struct Case {
    char key;
    std::vector<std::int16_t> tones;
    float delay;              // after the command, from 128
    std::int16_t timedClear;  // after the command, from 1
    TimerEvent::State timer;
  };
  const Case cases[] = {
      {'S', {1110}, 256, 1, TimerEvent::State::On},       {'s', {1110}, 256, 1, TimerEvent::State::On},
      {'F', {4500}, 64, 1, TimerEvent::State::On},        {'f', {4500}, 64, 1, TimerEvent::State::On},
      {'H', {511, 4111}, 128, 0, TimerEvent::State::Off}, {'h', {511, 4111}, 128, 0, TimerEvent::State::Off},
      {'T', {4110, 511}, 128, 1, TimerEvent::State::On},  {'t', {4110, 511}, 128, 1, TimerEvent::State::On},
      {'x', {}, 128, 1, TimerEvent::State::On},           {'7', {}, 128, 1, TimerEvent::State::On},
  };
  for (const Case& c : cases) {
    auto rig = makeRig();
    rig->startDrawing();
    rig->program.rearmPoint();
    rig->program.runKeyCommand(KeyText::character(c.key));
    EXPECT_EQ(rig->tones.frequencies(), c.tones) << c.key;
    for (const auto& call : rig->tones.calls) EXPECT_EQ(call.duration, 1.0f) << c.key;
    EXPECT_EQ(rig->state.delay, c.delay) << c.key;
    EXPECT_EQ(rig->state.timedClear, c.timedClear) << c.key;
    EXPECT_EQ(rig->timer.state(), c.timer) << c.key;
  }
}

TEST(KeyCommands, TwoCharacterKeysDoNothing) {
  auto rig = makeRig();
  rig->startDrawing();
  const Rgb6 background = rig->screen.palette[0];
  for (std::uint8_t scan : {59, 72, 31, 35})  // F1, Up, and the scan codes of S and H
    rig->program.runKeyCommand(KeyText::of(Key::extended(scan)));
  EXPECT_TRUE(rig->tones.calls.empty());
  EXPECT_EQ(rig->state.delay, 128);
  EXPECT_EQ(rig->screen.palette[0], background);
}

TEST(KeyCommands, SpeedNeverBelowOneNorPastTheLargestSingle) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->state.delay = 1;
  rig->program.runKeyCommand(KeyText::character('F'));
  EXPECT_EQ(rig->state.delay, 1);
  EXPECT_EQ(rig->tones.frequencies(), std::vector<std::int16_t>{4500});
  rig->state.delay = 128;
  for (int i = 0; i < 130; ++i) rig->program.runKeyCommand(KeyText::character('S'));
  EXPECT_EQ(rig->state.delay, std::ldexp(1.0f, 127));  // 120 doublings, then no more
  for (int i = 0; i < 130; ++i) rig->program.runKeyCommand(KeyText::character('f'));
  EXPECT_EQ(rig->state.delay, 1);
}

TEST(KeyCommands, SpaceGivesANewBackground) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->screen.pixels.fill(42);
  rig->program.runKeyCommand(KeyText::character(' '));
  EXPECT_EQ(rig->screen.pixels[0], 0);
  EXPECT_TRUE(rig->tones.calls.empty());
}

TEST(KeyCommands, ThePauseUsesUpItsKeyAndRestartsAFullInterval) {
  // Enter, then nothing for 200 seconds, then S: the S only ends the pause.
  auto rig = makeRig({keyAt(200, Key::character('S'))});
  rig->startDrawing();
  rig->state.clearInterval = 30;
  rig->program.rearmPoint();
  rig->clock.now = 500 * kClocksPerTick;  // 46 Ticks short of the clear
  rig->program.runKeyCommand(KeyText::character(13));
  EXPECT_EQ(rig->tones.frequencies(), (std::vector<std::int16_t>{4110, 511}));
  EXPECT_EQ(rig->tones.calls[1].at, 200 * kClocksPerSecond);  // the second tone after the key
  EXPECT_EQ(rig->state.delay, 128);
  EXPECT_TRUE(rig->keys.empty());
  EXPECT_EQ(rig->timer.state(), TimerEvent::State::On);
  EXPECT_FALSE(rig->timer.pending());       // nothing fell due during the pause
  EXPECT_EQ(rig->timer.countdown(), 546u);  // a full interval from the end of the pause
}

TEST(KeyCommands, PauseWhileHeldLeavesTheTimerOff) {
  auto rig = makeRig({keyAt(1, Key::character('x'))});
  rig->startDrawing();
  rig->program.rearmPoint();
  rig->program.runKeyCommand(KeyText::character('H'));
  rig->program.runKeyCommand(KeyText::character(13));
  EXPECT_EQ(rig->timer.state(), TimerEvent::State::Off);
}

TEST(KeyCommands, HoldThenTimedTenMinutesLater) {
  auto rig = makeRig();
  rig->startDrawing();
  rig->state.clearInterval = 30;
  rig->program.rearmPoint();
  rig->program.runKeyCommand(KeyText::character('h'));
  rig->clock.now += 600 * kClocksPerSecond;
  EXPECT_FALSE(rig->timer.pending());
  rig->program.runKeyCommand(KeyText::character('t'));
  EXPECT_EQ(rig->timer.countdown(), 546u);
  // T while clearing already runs does not move the next clear.
  rig->clock.now += 100 * kClocksPerTick;
  rig->program.runKeyCommand(KeyText::character('T'));
  EXPECT_EQ(rig->timer.countdown(), 446u);
}

}  // namespace
}  // namespace boxel
