/*
 * Tests TimerEvent against a RunClock that the fixture moves by hand. arm sets the interval in
 * Ticks and the handler, on and off start and stop the count, and checkEvents is the check point
 * where a due occurrence reaches the handler. Recorder counts deliveries and can throw
 * ResumeAtRearmPoint from the handler. The cases cover the seconds-to-Ticks table, the range arm
 * accepts, when occurrences fall due, and when delivery is held back.
 */
#include "timing/timer_event.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace boxel {
namespace {

struct Recorder {
  int deliveries = 0;
  bool resume = false;
};

// The context is cast to Recorder, so it must be the fixture's recorder whenever record is the
// armed handler.
void record(void* context) {
  auto* recorder = static_cast<Recorder*>(context);
  ++recorder->deliveries;
  if (recorder->resume) throw ResumeAtRearmPoint{};
}

class TimerEventTest : public ::testing::Test {
 protected:
  void atTick(Clocks tick) { clock.now = tick * kClocksPerTick; }
  RunClock clock;
  // Declared after clock because its initializer takes clock, and members are built in declaration
  // order.
  TimerEvent event{clock};
  Recorder recorder;
};

TEST_F(TimerEventTest, IntervalsInTicks) {
  struct Case {
    std::int32_t seconds;
    std::uint32_t ticks;
  };
  for (const Case& c : {Case{1, 18}, Case{3, 55}, Case{30, 546}, Case{75, 1365}, Case{120, 2184}, Case{86400, 1572480}})
    EXPECT_EQ(TimerEvent::ticksFor(c.seconds), c.ticks) << c.seconds;
}

TEST_F(TimerEventTest, ArmingOutsideOneDayFailsAndChangesNothing) {
  event.arm(30, record, &recorder);
  // Each rejected value leaves the earlier 30-second arming in place, so the interval stays 546
  // Ticks.
  for (std::int32_t seconds : {0, 86401, -1}) {
    EXPECT_THROW(event.arm(seconds, record, &recorder), FatalError) << seconds;
    EXPECT_EQ(event.interval(), 546u);
  }
  EXPECT_NO_THROW(event.arm(86400, record, &recorder));
  EXPECT_EQ(event.interval(), 1572480u);
}

TEST_F(TimerEventTest, ThirtySecondsFallDueOnThe546thTick) {
  atTick(10);
  event.arm(30, record, &recorder);
  event.on();
  // Armed at Tick 10, the occurrence needs the full 546 Ticks, so Tick 555 is too early and it
  // arrives at Tick 556.
  atTick(10 + 545);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 0);
  clock.now += kClocksPerTick - 1;  // just before the 546th Tick
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 0);
  clock.now += 1;
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 1);
}

TEST_F(TimerEventTest, SwitchedOnBetweenTicksStartsWithTheNextTick) {
  // Switched on 100 clocks past Tick 5, counting starts at Tick 6, so the 18th Tick is Tick 23.
  clock.now = 5 * kClocksPerTick + 100;
  event.arm(1, record, &recorder);
  event.on();
  atTick(5 + 18);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 1);
}

TEST_F(TimerEventTest, SeveralPeriodsWithoutACheckPointDeliverOnce) {
  event.arm(1, record, &recorder);
  event.on();
  // Tick 97 is five whole periods past arming, yet two check points give a single delivery; the
  // next one is 108 - 97 = 11 Ticks away.
  atTick(18 * 5 + 7);
  event.checkEvents();
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 1);
  // The countdown restarted at each expiry: the next one comes at the next multiple of 18.
  EXPECT_EQ(event.countdown(), 11u);
  atTick(18 * 6);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 2);
}

TEST_F(TimerEventTest, OffBeforeACheckPointDropsTheOccurrence) {
  event.arm(1, record, &recorder);
  event.on();
  atTick(20);
  // The occurrence of Tick 18 is due but unchecked, and off discards it.
  event.off();
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 0);
  event.on();  // a full interval from now
  atTick(20 + 17);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 0);
  atTick(20 + 18);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 1);
}

TEST_F(TimerEventTest, OnWhileOnDoesNotMoveTheNextOccurrenceButArmingDoes) {
  event.arm(1, record, &recorder);
  event.on();
  atTick(10);
  event.on();
  atTick(18);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 1);
  atTick(30);
  // Re-arming at Tick 30 restarts the count, so Tick 36 brings nothing and Tick 48 = 30 + 18 does.
  event.arm(1, record, &recorder);
  atTick(36);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 1);
  atTick(48);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 2);
}

TEST_F(TimerEventTest, NothingIsDeliveredWithoutAHandlerOrAfterTheEndBegins) {
  // No handler has been armed, so even an overdue occurrence calls nothing.
  event.on();
  atTick(100000);
  event.checkEvents();
  event.arm(1, record, &recorder);
  event.on();
  event.stopDelivery();
  atTick(200000);
  event.checkEvents();
  EXPECT_EQ(recorder.deliveries, 0);
}

TEST_F(TimerEventTest, ResumingFromTheHandlerEndsTheHoldAndLaterOccurrencesStillCome) {
  recorder.resume = true;
  event.arm(1, record, &recorder);
  event.on();
  for (int round = 1; round <= 3; ++round) {
    atTick(18 * round);
    EXPECT_THROW(event.checkEvents(), ResumeAtRearmPoint);
    // The throw out of the handler still returns the event to On, so each later period delivers
    // again.
    EXPECT_EQ(event.state(), TimerEvent::State::On);
    EXPECT_EQ(recorder.deliveries, round);
  }
}

TEST_F(TimerEventTest, HeldEventsAreNotDeliveredFromInsideTheHandler) {
  struct Nested {
    TimerEvent* event;
    RunClock* clock;
    int deliveries = 0;
  } nested{&event, &clock};
  auto handler = [](void* context) {
    auto* n = static_cast<Nested*>(context);
    ++n->deliveries;
    n->clock->now += 40 * kClocksPerTick;  // falls due again while held
    // This nested check point runs while the outer delivery holds the event, so it does not call
    // the handler.
    n->event->checkEvents();
  };
  event.arm(1, handler, &nested);
  event.on();
  atTick(18);
  event.checkEvents();
  EXPECT_EQ(nested.deliveries, 1);
  // The occurrence that fell due while held comes at the next check point.
  event.checkEvents();
  EXPECT_EQ(nested.deliveries, 2);
}

}  // namespace
}  // namespace boxel
