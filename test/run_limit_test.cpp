// A limit on the run's clock (an output that cannot hold more) ends the run as the clock reaches
// it, however the clock gets there: poll by poll, or by a wait that would jump past it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/key_queue.h"
#include "base/key_script.h"
#include "timing/virtual_timeline.h"

namespace boxel {
namespace {

struct LimitReached {
  Clocks at;
};

class ClockLimit final : public RunLimit {
 public:
  explicit ClockLimit(const RunClock& clock) : clock_(clock) {}
  void reached() override { throw LimitReached{clock_.now}; }

 private:
  const RunClock& clock_;
};

constexpr Clocks kLimit = 1000 * kClocksPerSecond;

// Polls as a poll loop does: the clock moves by the poll cost, and the timeline attends when
// the clock reaches its attention moment.
void pollForever(RunClock& clock, Timeline& timeline) {
  for (;;) {
    if (clock.now >= clock.attentionAt) timeline.attend();
    clock.now += clock.pollCost;
  }
}

TEST(RunLimit, EndsTheRunWhereTheClockReachesIt) {
  struct Case {
    const char* how;
    Clocks start;
    std::function<void(RunClock&, Timeline&)> go;
    Clocks latest;  // the clock may pass the limit by this much (one poll)
  };
  const Case cases[] = {
      {"poll by poll", kLimit - 5 * kClocksPerSecond, pollForever, 133},
      {"waiting for a key far beyond", kLimit - 1, [](RunClock&, Timeline& t) { t.awaitKey(); }, 0},
      {"a tone wait beyond", kLimit - 1, [](RunClock&, Timeline& t) { t.passUntil(2 * kLimit); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    RunClock clock;
    KeyQueue keys;
    KeyScript script({{10 * kLimit, Key::character('x')}});
    VirtualTimeline timeline(clock, keys, script);
    ClockLimit limit(clock);
    clock.now = c.start;
    timeline.limitAt(kLimit, limit);
    timeline.attend();  // before the limit: nothing happens
    try {
      c.go(clock, timeline);
      ADD_FAILURE() << "the run went on";
    } catch (const LimitReached& reached) {
      EXPECT_GE(reached.at, kLimit);
      EXPECT_LE(reached.at, kLimit + c.latest);
    }
    EXPECT_TRUE(keys.empty()) << "the key beyond the limit entered";
  }
}

}  // namespace
}  // namespace boxel
