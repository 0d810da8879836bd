// playTone's argument rules, its waits and the engine's timeline, on the program clock.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "support/fake_timeline.h"
#include "timing/tone_engine.h"
#include "timing/tone_generator.h"
#include "timing/tone_queue.h"

namespace boxel {
namespace {

// kStep is the clock length of one engine step. Each expected time below is the clock of the call
// that started the engine, plus a whole number of steps.
constexpr Clocks kStep = kClocksPerToneStep;

using test::FakeTimeline;

using Change = std::pair<Clocks, std::uint16_t>;  // from this clock on, this divisor (0: off)

// Records each divisor the engine gives the generator, so a test can compare the whole sound
// history with a list of (clock, divisor) changes.
class Heard final : public GeneratorListener {
 public:
  void generatorSet(Clocks at, std::uint16_t divisor) override { changes.emplace_back(at, divisor); }
  std::vector<Change> changes;
};

// Members are built in declaration order, and each later one takes earlier ones in its
// initializer: timeline needs clock, engine needs queue, clock, timeline and heard, and tones
// needs queue and engine. Reordering them would pass on members that are not yet built.
struct Rig {
  RunClock clock;
  FakeTimeline timeline{clock};
  ToneQueue queue;
  Heard heard;
  ToneEngine engine{queue, clock, timeline, &heard};
  ToneGenerator tones{queue, engine};

  // Lets the engine run on for a long while, then reports everything the generator did.
  const std::vector<Change>& runOut() {
    // A million steps is far past the end of every tone these tests queue. So catchUp plays every
    // remaining step, and the engine has stopped before the history is returned.
    clock.now += 1000000 * kStep;
    engine.catchUp();
    return heard.changes;
  }
  // The queue is a ring of kToneQueueCapacity entries starting at head, so i counts from the
  // oldest waiting entry. In the argument test, entry 1 is the one the call under test added
  // behind the 1110 Hz tone.
  ToneEntry waitingEntry(int i) const { return queue.entries[(queue.head + i) % kToneQueueCapacity]; }
};

enum class Outcome { kQueues, kStopsAll, kNoEffect, kFails };

struct ArgumentCase {
  std::int16_t frequency;
  float duration;
  Outcome outcome;
  std::uint16_t divisor = 0;  // for kQueues
  std::uint16_t length = 0;   // for kQueues
};

// gtest uses this overload to name a failing case by its call, as in playTone(511, 0.5).
void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << "playTone(" << c.frequency << ", " << c.duration << ")";
}

class PlayToneArguments : public testing::TestWithParam<ArgumentCase> {};

// Each case meets a 1110 Hz tone that is queued but not yet started, so no call waits.
TEST_P(PlayToneArguments, QueueStopIgnoreOrFail) {
  const ArgumentCase& c = GetParam();
  Rig rig;
  // At clock 0 this tone is queued, but its first step is not due until kStep. So the call under
  // test meets one waiting entry and nothing sounding.
  rig.tones.playTone(1110, 1);
  ASSERT_EQ(rig.queue.waiting, 1);

  // Catching the error here, rather than with EXPECT_THROW, lets the clock and queue checks below
  // run for every outcome, failing calls included.
  std::optional<FatalError> failure;
  try {
    rig.tones.playTone(c.frequency, c.duration);
  } catch (const FatalError& error) {
    failure = error;
  }
  // A call that waits moves rig.clock forward, as the timeline tests show.
  EXPECT_EQ(rig.clock.now, 0u) << "no call here has anything to wait for";

  if (c.outcome == Outcome::kFails) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->operation, "playTone");
  } else {
    // The streamed message is built only when the assertion fails, so failure->detail is read only
    // when an error was caught.
    ASSERT_FALSE(failure.has_value()) << failure->detail;
  }
  switch (c.outcome) {
    case Outcome::kQueues:
      ASSERT_EQ(rig.queue.waiting, 2);
      EXPECT_EQ(rig.waitingEntry(1).divisor, c.divisor);
      EXPECT_EQ(rig.waitingEntry(1).length, c.length);
      break;
    case Outcome::kStopsAll:
      EXPECT_FALSE(rig.queue.running);
      EXPECT_EQ(rig.queue.waiting, 0);
      EXPECT_TRUE(rig.runOut().empty()) << "the dropped tone must never sound";
      break;
    case Outcome::kNoEffect:
    // A failed call must leave the earlier tone queued and sounding exactly as if the call had
    // never been made.
    case Outcome::kFails: {
      EXPECT_EQ(rig.queue.waiting, 1);
      // 1110 Hz gives divisor 1074, and duration 1 gives 33 steps. So the tone sounds from kStep
      // until kStep + 33·kStep = 34·kStep.
      const std::vector<Change> alone{{kStep, 1074}, {34 * kStep, 0}};
      EXPECT_EQ(rig.runOut(), alone);
      break;
    }
  }
}

// 2^-133 is 2^16 times the smallest denormal, 2^-149, so its bits are 0x00010000. The cases below
// expect a positive duration to stop all tones while the float's upper 16 bits are zero, and to be
// ignored once they are not.
const float kTiniestNonZero = std::ldexp(1.0f, -133);  // upper half of the bits: 0x0001
const float kLargestZero = std::ldexp(1.0f, -134);     // a denormal with an empty upper half
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The expected lengths are 33 steps per unit of duration, rounded with halves going to the even
// neighbour: 0.5 → 16.5 → 16, 2.5 → 82.5 → 82 and 0.03 → 0.99 → 1. Lengths stop at 65535, and only
// a duration that itself rounds past 65535 fails.
INSTANTIATE_TEST_SUITE_P(
    Durations, PlayToneArguments,
    testing::Values(ArgumentCase{511, 1, Outcome::kQueues, 2334, 33}, ArgumentCase{511, 0, Outcome::kStopsAll},
                    ArgumentCase{36, 0, Outcome::kStopsAll},        // frequency not looked at
                    ArgumentCase{511, 5e-41f, Outcome::kStopsAll},  // below 2^-133
                    ArgumentCase{511, 1e-40f, Outcome::kNoEffect},  // a denormal above it
                    ArgumentCase{511, kLargestZero, Outcome::kStopsAll},
                    ArgumentCase{511, kTiniestNonZero, Outcome::kNoEffect},
                    ArgumentCase{511, std::numeric_limits<float>::min(), Outcome::kNoEffect},
                    ArgumentCase{511, 0.01f, Outcome::kNoEffect},
                    ArgumentCase{36, 0.01f, Outcome::kNoEffect},  // returns before the check
                    ArgumentCase{511, -0.0f, Outcome::kFails}, ArgumentCase{36, -0.0f, Outcome::kFails},
                    ArgumentCase{511, -1, Outcome::kFails}, ArgumentCase{511, -kInfinity, Outcome::kFails},
                    ArgumentCase{511, 0.03f, Outcome::kQueues, 2334, 1},  // n = 1
                    ArgumentCase{511, 0.5f, Outcome::kQueues, 2334, 16},  // n = 11
                    ArgumentCase{511, 2.5f, Outcome::kQueues, 2334, 82},  // n = 55
                    ArgumentCase{511, 1985.85f, Outcome::kQueues, 2334, 65533},
                    ArgumentCase{511, 1985.93f, Outcome::kQueues, 2334, 65535},
                    ArgumentCase{511, 65534.5f, Outcome::kQueues, 2334, 65535},  // to even
                    ArgumentCase{511, 65535, Outcome::kQueues, 2334, 65535},
                    ArgumentCase{511, 65535.5f, Outcome::kFails},  // rounds to 65536
                    ArgumentCase{511, kInfinity, Outcome::kFails}, ArgumentCase{511, kNaN, Outcome::kFails}));

// The divisor falls as the frequency rises (37 → 32248, 32767 → 36), and neighbours can share one
// (4110 and 4111 both give 290). 36, 1 and negative frequencies fail. The last case is wrong in
// both arguments at once and still fails.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, PlayToneArguments,
    testing::Values(ArgumentCase{4110, 1, Outcome::kQueues, 290, 33}, ArgumentCase{4111, 1, Outcome::kQueues, 290, 33},
                    ArgumentCase{4500, 1, Outcome::kQueues, 265, 33}, ArgumentCase{1110, 1, Outcome::kQueues, 1074, 33},
                    ArgumentCase{511, 1, Outcome::kQueues, 2334, 33}, ArgumentCase{37, 1, Outcome::kQueues, 32248, 33},
                    ArgumentCase{32767, 1, Outcome::kQueues, 36, 33},
                    ArgumentCase{0, 1, Outcome::kQueues, kSilentDivisor, 33}, ArgumentCase{36, 1, Outcome::kFails},
                    ArgumentCase{1, 1, Outcome::kFails}, ArgumentCase{-1, 1, Outcome::kFails},
                    ArgumentCase{-32768, 1, Outcome::kFails}, ArgumentCase{36, 65535.5f, Outcome::kFails}));

TEST(ToneTimeline, TwoTonesBackToBackWhileTheCallerGoesOn) {
  Rig rig;
  rig.tones.playTone(511, 1);
  rig.tones.playTone(4111, 1);
  EXPECT_EQ(rig.clock.now, 0u) << "neither call waits";
  // First step 2048 clocks after the start; each tone 33 steps; the engine stops after.
  const std::vector<Change> expected{{kStep, 2334}, {34 * kStep, 290}, {67 * kStep, 0}};
  EXPECT_EQ(rig.runOut(), expected);
  EXPECT_FALSE(rig.queue.running);
}

TEST(ToneTimeline, EngineRestartsTwoThousandClocksAfterACall) {
  Rig rig;
  // Starting at 100000 rather than 0 shows that times count from each call. The call at 500000
  // finds the engine stopped, and it restarts kStep later.
  rig.clock.now = 100000;
  rig.tones.playTone(4500, 1);
  rig.clock.now = 500000;  // long after the first tone ended
  rig.tones.playTone(1110, 1);
  const std::vector<Change> expected{
      {100000 + kStep, 265}, {100000 + 34 * kStep, 0}, {500000 + kStep, 1074}, {500000 + 34 * kStep, 0}};
  EXPECT_EQ(rig.runOut(), expected);
}

// With one tone sounding and one waiting, a caller is held until the sounding tone is in its
// last step; so 39 calls in a row come back one tone apart and the tones stay gapless.
TEST(ToneTimeline, CallersWaitForTheLastStepOfTheToneAhead) {
  Rig rig;
  for (int call = 1; call <= 39; ++call) {
    rig.tones.playTone(call % 2 ? 511 : 4111, 1);
    // Tone t (counting from 0) starts at (1 + 33t)·kStep, so its last step begins at 33(t +
    // 1)·kStep. Call k returns at the last step of tone k − 3; for example, call 3 returns at
    // 33·kStep.
    const Clocks expected = call <= 2 ? 0 : static_cast<Clocks>(33 * (call - 2)) * kStep;
    ASSERT_EQ(rig.clock.now, expected) << "call " << call;
    ASSERT_LE(rig.queue.waiting, 2) << "its own tone is still to sound";
  }
  const std::vector<Change>& changes = rig.runOut();
  // The 39 tone starts and one final switch-off make 40 changes. No off appears between tones
  // because there are no gaps.
  ASSERT_EQ(changes.size(), 40u);
  for (int tone = 0; tone < 39; ++tone) {
    // Odd calls play 511 Hz (divisor 2334), so the even tone indexes hold 2334 and the odd ones
    // hold 290.
    EXPECT_EQ(changes[tone], Change(static_cast<Clocks>(1 + 33 * tone) * kStep, tone % 2 ? 290 : 2334));
  }
  // The last tone, index 38, starts at 1255·kStep and ends 33 steps later, at 1288·kStep.
  EXPECT_EQ(changes.back(), Change(static_cast<Clocks>(1 + 33 * 39) * kStep, 0));
}

TEST(ToneTimeline, BadFrequencyIsReportedOnlyAfterTheWait) {
  Rig rig;
  rig.tones.playTone(511, 1);
  rig.tones.playTone(511, 1);
  // The 36 Hz call first waits like any third call, until 33·kStep, and only then throws.
  EXPECT_THROW(rig.tones.playTone(36, 1), FatalError);
  EXPECT_EQ(rig.clock.now, 33 * kStep) << "the last step of the first tone";
  EXPECT_EQ(rig.queue.waiting, 1) << "nothing of the failed call is queued";
  // The one step left is the last step of the first tone. The one waiting entry is the second 511
  // Hz tone.
  EXPECT_EQ(rig.queue.remaining, 1);
}

TEST(ToneTimeline, DurationZeroSilencesAtOnceAndDropsTheWaitingTones) {
  Rig rig;
  rig.tones.playTone(511, 1);
  rig.tones.playTone(4111, 1);
  // Five clocks past a step boundary, so the expected switch-off at 10·kStep + 5 shows that
  // silencing happens at the call's own clock, not at the next step.
  rig.clock.now = 10 * kStep + 5;
  rig.tones.playTone(36, 0);
  EXPECT_FALSE(rig.queue.running);
  EXPECT_EQ(rig.queue.waiting, 0);
  EXPECT_EQ(rig.queue.remaining, 0);
  rig.tones.stopTones();  // again: harmless
  const std::vector<Change> expected{{kStep, 2334}, {10 * kStep + 5, 0}};
  EXPECT_EQ(rig.runOut(), expected);
}

TEST(ToneTimeline, TinyDurationLeavesTheSoundingToneAlone) {
  Rig rig;
  rig.tones.playTone(511, 1);
  rig.clock.now = 10 * kStep;
  // Unlike duration 0, a tiny positive duration is ignored. The sounding tone still ends on
  // schedule at 34·kStep.
  rig.tones.playTone(511, 0.01f);
  const std::vector<Change> expected{{kStep, 2334}, {34 * kStep, 0}};
  EXPECT_EQ(rig.runOut(), expected);
}

TEST(ToneQueue, HoldsThirtyEightEntries) {
  ToneQueue queue;
  for (int i = 0; i < kToneQueueCapacity; ++i) {
    // Each entry is 2 steps long, so draining gives one kLoad and one kContinue per entry. The
    // divisors 100 + i record the order.
    ASSERT_TRUE(appendTone(queue, {static_cast<std::uint16_t>(100 + i), 2}));
  }
  EXPECT_FALSE(appendTone(queue, {999, 2}));
  EXPECT_EQ(queue.waiting, kToneQueueCapacity);
  // No engine or clock is used here; each engineStep call advances exactly one step.
  startEngine(queue);
  for (int i = 0; i < kToneQueueCapacity; ++i) {
    const StepOutcome outcome = engineStep(queue);  // takes entry i
    ASSERT_EQ(outcome.kind, StepOutcome::kLoad);
    EXPECT_EQ(outcome.divisor, 100 + i) << "first in, first out";
    EXPECT_EQ(engineStep(queue).kind, StepOutcome::kContinue);  // its second step
  }
  EXPECT_EQ(engineStep(queue).kind, StepOutcome::kStop);
  EXPECT_FALSE(queue.running);
}

// remaining is the steps left on the sounding tone, and waitingLengths are the tones queued behind
// it. The wait ends once waiting ≤ maxWaiting and remaining ≤ maxRemaining, and steps is what
// stepsUntil must report.
struct WaitCase {
  int remaining;
  std::vector<std::uint16_t> waitingLengths;
  int maxWaiting, maxRemaining;
  std::uint64_t steps;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << "remaining " << c.remaining << ", " << c.waitingLengths.size() << " waiting, until " << c.maxWaiting << "/"
       << c.maxRemaining;
}

class StepsUntil : public testing::TestWithParam<WaitCase> {};

// The engine step count at which a caller's wait ends, checked against stepping it out.
TEST_P(StepsUntil, MatchesTheEngineSteppedOneByOne) {
  const WaitCase& c = GetParam();
  ToneQueue queue;
  for (std::uint16_t length : c.waitingLengths) appendTone(queue, {300, length});
  startEngine(queue);
  // This is set after startEngine, so each case begins with a tone already sounding with this many
  // steps left, while the appended entries stay waiting.
  queue.remaining = static_cast<std::uint16_t>(c.remaining);
  EXPECT_EQ(stepsUntil(queue, c.maxWaiting, c.maxRemaining), c.steps);

  std::uint64_t stepped = 0;
  // This stops once both limits are met or the engine stops, the same end stepsUntil must compute.
  while (queue.running && (queue.waiting > c.maxWaiting || queue.remaining > c.maxRemaining)) {
    engineStep(queue);
    ++stepped;
  }
  EXPECT_EQ(stepped, c.steps);
}

// Worked case: with remaining 5 and two 33-step tones waiting, the fifth step loads the first
// waiting tone (waiting 2 → 1, remaining 33). It then takes 32 more steps to reach its last step,
// giving 37 in all.
INSTANTIATE_TEST_SUITE_P(Waits, StepsUntil,
                         testing::Values(WaitCase{0, {33}, 1, 1, 0},       // only one waits, unstarted
                                         WaitCase{0, {33, 33}, 1, 1, 33},  // first step, then 32 more
                                         WaitCase{33, {33}, 1, 1, 32},     // to the last step
                                         WaitCase{1, {33}, 1, 1, 0}, WaitCase{5, {33, 33}, 1, 1, 5 + 32},
                                         WaitCase{5, std::vector<std::uint16_t>(38, 2), 37, 65535, 5},  // room
                                         WaitCase{0, std::vector<std::uint16_t>(38, 2), 37, 65535, 1},
                                         WaitCase{3, {4, 7}, 0, 0, 3 + 4 + 7}));  // until the engine stops

}  // namespace
}  // namespace boxel
