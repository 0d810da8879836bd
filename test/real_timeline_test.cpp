// The real timeline's rules, on a monotonic clock the test moves: real time passes only while
// the run sleeps (by the time it asks for, or until a key typed meanwhile wakes it) or when the
// test stalls the process. One present per refresh; lag beyond the longest allowed given up
// after a stall, the run going on within one refresh; a typed key entering at the first look
// at or after its arrival; a key wait moving the program clock to the key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/key_queue.h"
#include "base/key_record.h"
#include "base/key_script.h"
#include "console/display.h"
#include "console/screen.h"
#include "host/realtime/real_pace.h"
#include "host/realtime/real_timeline.h"

namespace boxel {
namespace {

constexpr std::uint64_t kMs = 1'000'000;
constexpr std::uint64_t kSecond = 1000 * kMs;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr double kRefreshRate = 60;
constexpr std::uint64_t kRefresh = kSecond / 60;  // 16.7 ms

class TestClock final : public MonotonicSource {
 public:
  std::uint64_t nanoseconds() const override { return ns; }
  std::uint64_t ns = 7 * kSecond;  // any start: the run counts from where it finds the clock
};

// A window whose sleeps move the test's clock, and whose keyboard types keys at given moments.
class TestDisplay final : public NullDisplay {
 public:
  explicit TestDisplay(TestClock& clock) : clock_(clock) {}

  void present(const Screen&) override { presents.push_back(clock_.ns); }
  void pumpEvents(KeyQueue& keys) override {
    while (next_ < typed.size() && typed[next_].first <= clock_.ns) keys.push(typed[next_++].second);
  }
  void waitEvents(int timeoutMs) override {
    const std::uint64_t key = next_ < typed.size() ? typed[next_].first : kNever;
    if (key <= clock_.ns) return;  // a key waits to be read already
    if (timeoutMs < 0 && key == kNever) {
      ADD_FAILURE() << "the run sleeps for ever";
      return;
    }
    const std::uint64_t until = timeoutMs < 0 ? kNever : clock_.ns + static_cast<std::uint64_t>(timeoutMs) * kMs;
    clock_.ns = std::min(until, key);
    if (pace != nullptr) heldBack = std::max(heldBack, pace->now() - pace->followedNow());
    if (stallFor > 0) {  // the process is stopped in the middle of this sleep
      clock_.ns += stallFor;
      stallFor = 0;
      resumed = clock_.ns;
    }
  }
  double refreshRate() const override { return kRefreshRate; }

  std::vector<std::pair<std::uint64_t, Key>> typed;  // real moments, in order
  std::vector<std::uint64_t> presents;               // real moments
  std::uint64_t stallFor = 0;                        // set: the next sleep lasts this much longer
  std::uint64_t resumed = 0;                         // when that stall ended
  const RealPace* pace = nullptr;                    // set: how far it holds the sound back at the end of a sleep
  Clocks heldBack = 0;

 private:
  TestClock& clock_;
  std::size_t next_ = 0;
};

struct Found {
  Key key;
  Clocks clock;        // the program clock of the poll that found it
  std::uint64_t real;  // the real moment of that poll
};

struct Rig {
  TestClock real;
  const std::uint64_t start = real.ns;
  TestDisplay display{real};
  RunClock clock;
  KeyQueue keys;
  KeyScript script;
  std::unique_ptr<Screen> screen = std::make_unique<Screen>();
  KeyLog log{KeyQueue::kCapacity};
  RealTimeline timeline{clock, keys, script, display, *screen, &log, real};
  std::vector<Found> found;

  // The drawing's poll loop: polls, each looking at the queue and then costing the poll cost,
  // until the program clock reaches `until`. A poll and its share of the drawing take a
  // microsecond of real time.
  void pollUntil(Clocks until) {
    while (clock.now < until) {
      if (clock.now >= clock.attentionAt) timeline.attend();
      if (!keys.empty()) found.push_back({keys.pop(), clock.now, real.ns});
      clock.now += clock.pollCost;
      real.ns += kMs / 1000;
    }
  }
  void type(std::uint64_t at, char c) { display.typed.emplace_back(at, Key::character(static_cast<std::uint8_t>(c))); }
  // Presents at or after real moment `from`.
  std::vector<std::uint64_t> presentsFrom(std::uint64_t from) const {
    std::vector<std::uint64_t> after;
    for (std::uint64_t at : display.presents)
      if (at >= from) after.push_back(at);
    return after;
  }
};

// No gap between presents is longer than a refresh (and the few milliseconds a sleep rounds up).
void expectOnePresentPerRefresh(const std::vector<std::uint64_t>& presents, std::uint64_t from, std::uint64_t to) {
  ASSERT_FALSE(presents.empty());
  std::uint64_t last = from;
  for (std::uint64_t at : presents) {
    EXPECT_LE(at - last, kRefresh + 2 * kMs)
        << "a gap of " << (at - last) / kMs << " ms before " << (at - from) / kMs << " ms";
    last = at;
  }
  EXPECT_LE(to - last, kRefresh + 2 * kMs);
}

TEST(RealTimeline, PresentsOncePerRefreshWhileDrawing) {
  Rig rig;
  rig.pollUntil(kClocksPerSecond);  // one second of drawing
  const std::uint64_t end = rig.real.ns;
  EXPECT_NEAR(static_cast<double>(end - rig.start), static_cast<double>(kSecond), 2.0 * kRefresh);
  const std::vector<std::uint64_t>& presents = rig.display.presents;
  EXPECT_GE(presents.size(), 59u);
  EXPECT_LE(presents.size(), 61u);
  for (std::size_t i = 1; i < presents.size(); ++i) {
    EXPECT_GE(presents[i] - presents[i - 1], kRefresh - 2 * kMs) << "two presents within a refresh";
  }
  expectOnePresentPerRefresh(presents, rig.start, end);
}

// A stall: the process stopped for three seconds (SIGSTOP), a suspended machine, a debugger.
// It may come while the program draws, while it sleeps until the next refresh, or while it
// waits for a tone.
enum class StallIn { kDrawing, kSleep, kToneWait };

class Stall : public testing::TestWithParam<StallIn> {};

TEST_P(Stall, TheRunGoesOnWithinOneRefreshGivingUpTheLag) {
  Rig rig;
  rig.pollUntil(kClocksPerSecond / 2);
  const Clocks stoppedAt = rig.clock.now;
  Clocks goesOnFrom = stoppedAt;  // where the program clock stands when the stall is over
  const std::uint64_t stopped = rig.real.ns;
  constexpr std::uint64_t kStall = 3 * kSecond;
  // Keys typed while the process was stopped wait in the window system for it.
  rig.type(stopped + kSecond, 'a');
  rig.type(stopped + kStall - kMs, 'b');
  // Typed after the stall, with the run going on.
  rig.type(stopped + kStall + 200 * kMs, 'c');
  switch (GetParam()) {
    case StallIn::kDrawing:
      rig.real.ns += kStall;
      // The sound device, waking before the program looks, is not carried into the seconds
      // that will be given up.
      EXPECT_LE(rig.timeline.pace().followedNow(), stoppedAt + kClocksPerSecond / 10 + kClocksPerSecond / 60);
      break;
    case StallIn::kSleep: rig.display.stallFor = kStall; break;
    case StallIn::kToneWait:
      rig.display.stallFor = kStall;
      goesOnFrom = rig.clock.now + 20 * kClocksPerToneStep;
      rig.timeline.passUntil(goesOnFrom);
      break;
  }
  rig.pollUntil(goesOnFrom + kClocksPerSecond / 2);
  const std::uint64_t resumed = GetParam() == StallIn::kDrawing ? stopped + kStall : rig.display.resumed;
  ASSERT_GE(resumed, stopped + kStall);
  const std::uint64_t end = rig.real.ns;
  expectOnePresentPerRefresh(rig.presentsFrom(resumed), resumed, end);
  // The stall is given up, less the longest lag the program may keep: it runs that much ahead
  // at once, then at real speed.
  const std::uint64_t lag = kSecond / 10;
  EXPECT_NEAR(static_cast<double>(end - resumed), static_cast<double>(kSecond / 2 - lag), 3.0 * kRefresh);
  EXPECT_LE(rig.timeline.pace().now(), rig.clock.now + kClocksPerSecond / 60);
  EXPECT_EQ(rig.timeline.pace().followedNow(), rig.timeline.pace().now());

  ASSERT_EQ(rig.found.size(), 3u);
  for (const Found& found : rig.found) {
    SCOPED_TRACE(std::string(1, static_cast<char>(found.key.code)));
    if (found.key.code == 'c') {
      EXPECT_LE(found.real - (stopped + kStall + 200 * kMs), kRefresh + 2 * kMs);
    } else {
      EXPECT_LE(found.real - resumed, kRefresh + 2 * kMs) << "the key acts at once";
      EXPECT_LE(found.clock - goesOnFrom, kClocksPerSecond / 10 + kClocksPerSecond / 60);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealTimeline, Stall, testing::Values(StallIn::kDrawing, StallIn::kSleep, StallIn::kToneWait),
                         [](const testing::TestParamInfo<StallIn>& info) {
                           switch (info.param) {
                             case StallIn::kDrawing: return "WhileDrawing";
                             case StallIn::kSleep: return "WhileAsleep";
                             case StallIn::kToneWait: return "InAToneWait";
                           }
                           return "";
                         });

TEST(RealTimeline, TypedKeyEntersAtTheFirstLookAtOrAfterItsArrival) {
  Rig rig;
  // Typed between two refreshes: the key wakes the sleep, and arrives at the paced time of then.
  const std::uint64_t typed = rig.start + 500 * kMs + 3 * kMs;
  rig.type(typed, 'k');
  rig.pollUntil(kClocksPerSecond);
  const Clocks arrival = clocksFromNanoseconds(typed - rig.start);
  ASSERT_EQ(rig.log.keys().size(), 1u);
  const Clocks entered = rig.log.keys()[0].moment;
  EXPECT_GE(entered, arrival);
  EXPECT_LT(entered, arrival + rig.clock.pollCost) << "entered " << entered - arrival << " clocks late";
  ASSERT_EQ(rig.found.size(), 1u);
  EXPECT_EQ(rig.found[0].clock, entered) << "the poll that follows its entry finds it";
  EXPECT_LT(rig.found[0].real - typed, kMs) << "found at once";
}

// A key wait moves the program clock to the key's arrival, however long it was: no lag is
// given up, as the program did not lag but wait.
TEST(RealTimeline, KeyWaitMovesTheClockToTheKey) {
  for (const std::uint64_t wait : {250 * kMs, 60 * kSecond}) {
    SCOPED_TRACE(wait / kMs);
    Rig rig;
    rig.pollUntil(kClocksPerSecond / 10);
    const std::uint64_t typed = rig.real.ns + wait;
    rig.type(typed, 'w');
    rig.display.pace = &rig.timeline.pace();
    rig.timeline.awaitKey();
    EXPECT_EQ(rig.display.heldBack, 0u) << "the sound follows real time through the wait";
    ASSERT_FALSE(rig.keys.empty());
    EXPECT_EQ(rig.clock.now, clocksFromNanoseconds(typed - rig.start));
    EXPECT_EQ(rig.log.keys().at(0).moment, rig.clock.now);
    EXPECT_EQ(rig.timeline.pace().now(), rig.clock.now);
    EXPECT_EQ(rig.timeline.pace().followedNow(), rig.clock.now);
    // The drawing goes on from there at real speed.
    rig.pollUntil(rig.clock.now + kClocksPerSecond / 2);
    EXPECT_NEAR(static_cast<double>(rig.real.ns - typed), static_cast<double>(kSecond / 2), 2.0 * kRefresh);
  }
}

}  // namespace
}  // namespace boxel
