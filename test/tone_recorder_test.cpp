// The recording of the tones over a long pause: the silence between two tones is handed to the
// sink as a count, however long, and the samples are those of rendering it sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "support/kept_samples.h"
#include "timing/square_wave.h"
#include "timing/tone_engine.h"
#include "timing/tone_recorder.h"

namespace boxel {
namespace {

using Samples = test::KeptSamples;

// Keeps the samples written and counts the silences; `expanded` is the stream they make.
class CountedSilence final : public SampleSink {
 public:
  void write(const std::int16_t* samples, std::size_t count) override {
    written += count;
    if (expanding) expanded.insert(expanded.end(), samples, samples + count);
  }
  void writeSilence(std::uint64_t count) override {
    longestSilence = std::max(longestSilence, count);
    total += count;
    if (expanding) expanded.insert(expanded.end(), count, 0);
  }
  std::uint64_t samples() const { return written + total; }
  bool expanding = true;
  std::uint64_t written = 0;
  std::uint64_t total = 0;  // of silence
  std::uint64_t longestSilence = 0;
  std::vector<std::int16_t> expanded;
};

// Tones of a tenth of a second from each moment, then the end of the recording.
void record(ToneRecorder& recorder, const std::vector<Clocks>& tones, Clocks end) {
  for (Clocks at : tones) {
    recorder.generatorSet(at, 1193);
    recorder.generatorSet(at + kClocksPerSecond / 10, 0);
  }
  recorder.finish(end);
}

// The samples a recording to `end` holds: every sample point before it.
std::uint64_t samplesBefore(Clocks end) { return (end * kUnitsPerClock + kUnitsPerSample - 1) / kUnitsPerSample; }

TEST(ToneRecorder, SilenceIsCountedAndTheSamplesAreThoseRenderedOneByOne) {
  const std::vector<Clocks> tones = {kClocksPerSecond / 3, 2 * kClocksPerSecond + 17};
  const Clocks end = 4 * kClocksPerSecond + 5;
  Samples plain;
  CountedSilence counted;
  ToneRecorder one(plain), other(counted);
  record(one, tones, end);
  record(other, tones, end);
  EXPECT_GT(counted.total, 0u);
  EXPECT_EQ(counted.expanded, plain.all);
  EXPECT_EQ(plain.all.size(), samplesBefore(end));
}

TEST(ToneRecorder, DaysOfSilenceCostOneCount) {
  constexpr Clocks kDays = 3 * 24 * 3600 * kClocksPerSecond;
  CountedSilence counted;
  counted.expanding = false;
  ToneRecorder recorder(counted);
  record(recorder, {kClocksPerSecond, kDays}, kDays + kClocksPerSecond);
  EXPECT_EQ(counted.samples(), samplesBefore(kDays + kClocksPerSecond));
  EXPECT_GT(counted.longestSilence, samplesBefore(kDays) - samplesBefore(2 * kClocksPerSecond));
  EXPECT_LT(counted.written, 2 * static_cast<std::uint64_t>(kSampleRate)) << "silence was rendered sample by sample";
}

}  // namespace
}  // namespace boxel
