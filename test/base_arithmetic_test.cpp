// The base layer's arithmetic: the one rounding and the poll cost of a frame rate.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/rounding.h"

namespace boxel {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double x, rounded;
  };
  for (const Case& c : {Case{110.5, 110}, Case{97.5, 98}, Case{31.5, 32}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                        Case{0.49999997, 0}, Case{64.5000027, 65}, Case{7.4999998, 7}}) {
    EXPECT_EQ(roundHalfEven(c.x), c.rounded) << c.x;
  }
}

// 1193180 clocks a second shared among 128 polls a frame: 70 frames a second make 133.17 clocks
// a poll, 1 frame a second 9321.7; from about 18643 frames a second on, a poll would cost
// less than half a clock and costs one.
TEST(PollCost, ForAFrameRateAtTheStartingDelay) {
  struct Case {
    int frameRate;
    Clocks cost;
  };
  for (const Case& c : {Case{70, 133}, Case{1, 9322}, Case{60, 155}, Case{1000, 9}, Case{100000, 1}}) {
    EXPECT_EQ(pollCostForFrameRate(c.frameRate), c.cost) << c.frameRate;
  }
  EXPECT_EQ(RunClock{}.pollCost, pollCostForFrameRate(kDefaultFrameRate));
}

}  // namespace
}  // namespace boxel
