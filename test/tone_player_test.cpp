// The tones a pulling sound device plays (the browser's audio callback): the recording's
// samples of the same changes, a fixed latency behind the program clock.
#include "host/tone_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "timing/tone_recorder.h"

namespace boxel {
namespace {

constexpr std::uint32_t kLatency = 2048;
constexpr std::size_t kBuffer = 512;

struct Change {
  Clocks at;
  std::uint16_t divisor;
};

// Tones with silences between them, a change of pitch while sounding and the silent divisor.
const std::vector<Change> kChanges = {
    {10000, 2712}, {30001, 1356}, {60000, 0},    {70000, 18},   {90000, 2000},
    {150000, 0},   {400000, 3000}, {402048, 0},  {900000, 1500}, {950000, 0},
};
constexpr Clocks kEnd = 1000000;

struct Collect final : SampleSink {
  void write(const std::int16_t* samples, std::size_t count) override { all.insert(all.end(), samples, samples + count); }
  std::vector<std::int16_t> all;
};

// What the changes sound like from program clock 0 on, as the recording renders them.
std::vector<std::int16_t> recorded() {
  Collect sink;
  ToneRecorder recorder(sink);
  for (const Change& c : kChanges) recorder.generatorSet(c.at, c.divisor);
  recorder.finish(kEnd + kClocksPerSecond);
  return sink.all;
}

// A run whose device pulls buffers while the program clock moves on; the changes reach the
// player once the program clock has passed them, as the engine makes them.
struct Rig {
  RunClock clock;
  TonePlayer player{clock, kLatency};
  std::size_t delivered = 0;
  std::vector<std::int16_t> played;

  void advanceTo(Clocks now) {
    clock.now = now;
    while (delivered < kChanges.size() && kChanges[delivered].at <= now) {
      player.generatorSet(kChanges[delivered].at, kChanges[delivered].divisor);
      ++delivered;
    }
  }
  // The program clock at which the device should stand at sample `index`.
  static Clocks clockFor(std::uint64_t index) {
    return ((index + kLatency) * kUnitsPerSample + kUnitsPerClock - 1) / kUnitsPerClock;
  }
  void pull() {
    std::vector<std::int16_t> buffer(kBuffer);
    player.render(buffer.data(), buffer.size());
    played.insert(played.end(), buffer.begin(), buffer.end());
  }
};

TEST(TonePlayer, InStepItPlaysTheRecordingLatencyBehind) {
  const auto reference = recorded();
  Rig rig;
  while (rig.played.size() + kBuffer < reference.size() && Rig::clockFor(rig.played.size()) < kEnd) {
    rig.advanceTo(Rig::clockFor(rig.played.size()));
    rig.pull();
  }
  ASSERT_GT(rig.played.size(), 30000u);
  const std::vector<std::int16_t> expected(reference.begin(), reference.begin() + static_cast<long>(rig.played.size()));
  EXPECT_EQ(rig.played, expected);
  EXPECT_EQ(rig.player.skips() + rig.player.waits(), 0u);
  // Not silence throughout: the tones are there.
  EXPECT_NE(std::count(rig.played.begin(), rig.played.end(), 0), static_cast<long>(rig.played.size()));
}

// A device that starts late (the page's sound starts on the first key) or stalls joins the
// program where it stands, at most half the latency behind, and plays on exactly as the
// recording does from there.
TEST(TonePlayer, ADeviceThatFallsBehindSkipsToTheProgram) {
  const auto reference = recorded();
  for (Clocks start : {Clocks{100000}, Clocks{380000}, Clocks{650000}}) {
    Rig rig;
    rig.advanceTo(start);  // changes arrive, nothing is pulled
    const std::uint64_t target = start * kUnitsPerClock / kUnitsPerSample - kLatency;
    for (int i = 0; i < 40; ++i) {
      rig.advanceTo(Rig::clockFor(target + static_cast<std::uint64_t>(i) * kBuffer));
      rig.pull();
    }
    bool found = false;
    for (std::uint64_t from = target - kLatency / 2; from <= target && !found; ++from) {
      found = std::equal(rig.played.begin(), rig.played.end(), reference.begin() + static_cast<long>(from));
    }
    EXPECT_TRUE(found) << "start " << start;
  }
}

// The program stalls while the device goes on pulling: silence, not sounds played ahead of
// the program; afterwards it plays from where it stopped.
TEST(TonePlayer, ADeviceAheadOfTheProgramWaitsInSilence) {
  const auto reference = recorded();
  Rig rig;
  const std::uint64_t stallAt = 8 * kBuffer;
  while (rig.played.size() < stallAt) {
    rig.advanceTo(Rig::clockFor(rig.played.size()));
    rig.pull();
  }
  const std::uint64_t position = rig.player.position();
  for (int i = 0; i < 6; ++i) rig.pull();  // the program clock stands still
  const std::vector<std::int16_t> stalled(rig.played.begin() + static_cast<long>(stallAt), rig.played.end());
  // Up to half the latency is played ahead; the rest is silence.
  EXPECT_EQ(std::count(stalled.begin() + kLatency / 2 + kBuffer, stalled.end(), 0),
            static_cast<long>(stalled.size() - kLatency / 2 - kBuffer));
  EXPECT_LE(rig.player.position(), position + kLatency / 2 + kBuffer);
  EXPECT_GT(rig.player.waits(), 0u);
  EXPECT_EQ(rig.player.skips(), 0u);
  const std::uint64_t resumeAt = rig.player.position();
  rig.advanceTo(Rig::clockFor(resumeAt));
  std::vector<std::int16_t> buffer(kBuffer);
  rig.player.render(buffer.data(), buffer.size());
  EXPECT_EQ(buffer, std::vector<std::int16_t>(reference.begin() + static_cast<long>(resumeAt),
                                              reference.begin() + static_cast<long>(resumeAt + kBuffer)));
}

// Without a device pulling, a long run keeps only the changes near the program clock.
TEST(TonePlayer, WithoutADeviceItKeepsUpWithTheProgram) {
  RunClock clock;
  TonePlayer player(clock, kLatency);
  Clocks at = 0;
  for (int i = 0; i < 200000; ++i) {
    at += kClocksPerToneStep;
    player.generatorSet(at, i % 2 == 0 ? 1000 : 0);
  }
  const std::uint64_t index = at * kUnitsPerClock / kUnitsPerSample;
  EXPECT_GE(player.position() + kLatency + kLatency / 2, index);
  EXPECT_LE(player.position(), index);
}

}  // namespace
}  // namespace boxel
