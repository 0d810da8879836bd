// Real time to the program's clock: nanoseconds to clocks of 1/1193180 s, rounded down, with
// no overflow for spans far longer than any run.
#include <gtest/gtest.h>

#include "base/clock.h"

namespace boxel {
namespace {

TEST(ClocksFromNanoseconds, RoundsDownAndNeverOverflows) {
  struct Case {
    std::uint64_t nanoseconds;
    Clocks clocks;
  };
  const Case cases[] = {
      {0, 0},
      {838, 0},  // one clock is 838.0965... ns
      {839, 1},
      {999'999'999, 1'193'179},  // just short of a second
      {1'000'000'000, 1'193'180},
      {3'600'000'000'000, 4'295'448'000},  // an hour
      // A century: the plain product of nanoseconds and clocks per second would overflow.
      {3'155'760'000'000'000'000u, 3'765'389'716'800'000u},
  };
  for (const Case& c : cases) EXPECT_EQ(clocksFromNanoseconds(c.nanoseconds), c.clocks) << c.nanoseconds;
}

}  // namespace
}  // namespace boxel
