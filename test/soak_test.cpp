// Two hours of Boxel's time in-process through runBoxel, headless: a key every few seconds
// (Space, S, F, letters, extended and break keys), a hold, a timed-clear restart and an Enter
// pause every ten minutes, timed clears in between, and Escape at the end. The run must keep
// its memory flat once warmed up and end normally, on time, after a plausible number of
// timed clears.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/run.h"
#include "base/errors.h"
#include "support/allocation_probe.h"
#include "support/headless_host_fixture.h"

namespace boxel::test {
namespace {

constexpr double kSeconds = 2 * 3600;
constexpr double kKeySpacing = 3;
constexpr double kHoldEvery = 600;
constexpr double kWarmUpSeconds = 120;

Clocks clocksOf(double seconds) { return static_cast<Clocks>(seconds * static_cast<double>(kClocksPerSecond)); }

class Soak : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    allocationCounts().watchedType = &typeid(ResumeAtRearmPoint);
    host_ = new SamplingHeadlessHost;
    const long clearsBefore = allocationCounts().watchedThrows.load();
    Options options = headlessOptions(busyKeyScript(kSeconds, kKeySpacing, kHoldEvery));
    options.screenshotPath = "kept in memory by the host";
    status_ = runBoxel(options, *host_);
    timedClears_ = allocationCounts().watchedThrows.load() - clearsBefore;
    std::printf("timed clears %ld, samples %zu\n", timedClears_, host_->samples().size());
  }
  static void TearDownTestSuite() { delete host_; }

  static SamplingHeadlessHost* host_;
  static int status_;
  static long timedClears_;
};

SamplingHeadlessHost* Soak::host_ = nullptr;
int Soak::status_ = -1;
long Soak::timedClears_ = 0;

TEST_F(Soak, EndsNormallyOnEscapeAtTheEnd) {
  EXPECT_EQ(status_, kExitNormal);
  ASSERT_TRUE(host_->endClock.has_value());
  // Escape is taken by the first poll after its moment and acted on in the next pass; a pass
  // at the largest delay the script reaches (256) takes 256 x 133 clocks.
  const Clocks escape = clocksOf(kSeconds);
  EXPECT_GE(*host_->endClock, escape);
  EXPECT_LE(*host_->endClock, escape + 2 * 256 * 133);
  ASSERT_TRUE(host_->screenshot.has_value());
  EXPECT_EQ(host_->screenshot->mode, ScreenMode::Graphics);
  // The last passes drew boxes on the background.
  const auto& pixels = host_->screenshot->pixels;
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](Attribute a) { return a != 0; }));
}

TEST_F(Soak, TimedClearsComeEvery30To120Seconds) {
  // Each ten-minute block restarts the countdown twice (T after H, and the end of the pause),
  // which can cost at most one clear each; otherwise clears come 30 to 120 seconds apart.
  const long blocks = static_cast<long>(kSeconds / kHoldEvery);
  EXPECT_GE(timedClears_, static_cast<long>(kSeconds / 121) - 2 * blocks);
  EXPECT_LE(timedClears_, static_cast<long>(kSeconds / 30) + 1);
}

TEST_F(Soak, MemoryStaysFlatAfterWarmUp) {
  const SamplingTones& samples = host_->samples();
  std::size_t first = 0;
  while (first < samples.size() && samples[first].at < clocksOf(kWarmUpSeconds)) ++first;
  ASSERT_LT(first + 100, samples.size()) << "too few samples after the warm-up";
  const RunSample& reference = samples[first];
  for (std::size_t i = first; i < samples.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "sample at clock " << samples[i].at);
    ASSERT_EQ(samples[i].operatorNews, reference.operatorNews);
    ASSERT_EQ(samples[i].heapInUse, reference.heapInUse);
  }
  EXPECT_GT(samples[samples.size() - 1].at, clocksOf(kSeconds - 10 * kKeySpacing))
      << "the samples should reach the end";
}

}  // namespace
}  // namespace boxel::test
