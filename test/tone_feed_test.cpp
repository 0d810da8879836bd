// The sound device's side of the tones, without a device: the engine's copy fed through the
// command ring, and the feed that holds it a fixed latency behind the program clock. What the
// device plays is checked sample for sample against the recording the program's own engine
// makes of the same run: the same clock order of steps and queue changes, the skip, hold and
// drift rules, a stall in the middle of a tone, and a full ring.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/timeline.h"
#include "support/fake_timeline.h"
#include "support/kept_samples.h"
#include "timing/square_wave.h"
#include "timing/tone_engine.h"
#include "timing/tone_feed.h"
#include "timing/tone_generator.h"
#include "timing/tone_mirror.h"
#include "timing/tone_queue.h"
#include "timing/tone_recorder.h"

namespace boxel {
namespace {

constexpr Clocks kMs = kClocksPerSecond / 1000;
// The desktop device's figures: a buffer of 96 samples and half a millisecond, 20 ms of drift,
// and behind, the 100 ms of lag the program may keep after a stall on top.
constexpr std::size_t kBuffer = 96;
constexpr FeedTiming kTiming{kBuffer * kClocksPerSecond / kSampleRate + kMs / 2, 20 * kMs, 120 * kMs};
constexpr std::uint64_t kToneSteps = 33;  // playTone(f, 1): 22 x 1 and half of that again

using HeadlessTimeline = test::FakeTimeline;

using Samples = test::KeptSamples;

// The program's side: its engine on its clock, recording what it plays and sending its queue's
// changes to the ring.
struct Program {
  RunClock clock;
  HeadlessTimeline timeline{clock};
  ToneQueue queue;
  Samples recorded;
  ToneRecorder recorder{recorded};
  ToneCommandRing ring;
  ToneCommandSender sender{ring};
  ToneEngine engine{queue, clock, timeline, &recorder, &sender};
  ToneGenerator tones{queue, engine};

  void playAt(Clocks at, std::int16_t frequency, float duration = 1) {
    clock.now = std::max(clock.now, at);
    tones.playTone(frequency, duration);
  }
  // The recording from clock 0 to `end`.
  const std::vector<std::int16_t>& recording(Clocks end) {
    clock.now = std::max(clock.now, end);
    engine.catchUp();
    recorder.finish(end);
    return recorded.all;
  }
};

// The program clock at which the device, asking now, is handed sample `index` first.
Clocks askingFor(std::uint64_t index) { return index * kUnitsPerSample / kUnitsPerClock + kTiming.latency; }

// The device's side: callbacks of one buffer each, told the program clock they ask at.
struct Device {
  explicit Device(ToneCommandRing& ring) : feed(ring, kTiming) {}
  // One callback; returns the index in `played` of its first sample.
  std::size_t ask(Clocks now) {
    const std::size_t at = played.size();
    played.resize(at + kBuffer);
    feed.render(now, played.data() + at, kBuffer);
    return at;
  }
  // Callbacks exactly on the mapping, from sample `from` until sample `until` is played.
  void askInStep(std::uint64_t from, std::uint64_t until) {
    for (std::uint64_t i = from; i < until; i += kBuffer) ask(askingFor(i));
  }
  ToneFeed feed;
  std::vector<std::int16_t> played;
};

// `count` samples of the device's output from `at` equal the recording's from sample `from`.
::testing::AssertionResult samePlayed(const std::vector<std::int16_t>& played, std::size_t at,
                                      const std::vector<std::int16_t>& recording, std::uint64_t from,
                                      std::size_t count) {
  if (at + count > played.size() || from + count > recording.size())
    return ::testing::AssertionFailure() << "too short";
  for (std::size_t i = 0; i < count; ++i) {
    if (played[at + i] != recording[from + i]) {
      return ::testing::AssertionFailure() << "sample " << i << " of " << count << " differs: " << played[at + i]
                                           << " played, " << recording[from + i] << " recorded";
    }
  }
  return ::testing::AssertionSuccess();
}

bool silentFrom(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
  return std::all_of(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::int16_t v) { return v == 0; });
}

// A step of the engine and a change of the queue at the same clock: the program's engine catches
// up before the program changes the queue, and the copy must do the same, or it plays
// something else than the recording holds.
struct SameClockCase {
  const char* name;
  std::vector<std::pair<Clocks, std::int16_t>> tones;  // clock asked at, frequency (0 duration: a stop)
};

class SameClock : public testing::TestWithParam<SameClockCase> {};

TEST_P(SameClock, TheDevicePlaysWhatTheRecordingHolds) {
  Program program;
  for (const auto& [at, frequency] : GetParam().tones) {
    program.playAt(at, frequency == 0 ? 440 : frequency, frequency == 0 ? 0 : 1);
  }
  const Clocks end = 200 * kClocksPerToneStep;
  const std::vector<std::int16_t>& recording = program.recording(end);
  ToneMirror mirror(program.ring);
  std::vector<std::int16_t> played(recording.size());
  mirror.render(played.data(), played.size());
  EXPECT_TRUE(samePlayed(played, 0, recording, 0, recording.size()));
  EXPECT_FALSE(silentFrom(recording, 0, recording.size()));
}

constexpr Clocks kStep = kClocksPerToneStep;
INSTANTIATE_TEST_SUITE_P(
    ToneMirror, SameClock,
    testing::Values(
        // The first tone's engine stops on step 34; the next is asked for at that very clock, and
        // starts its own first step 2048 clocks later.
        SameClockCase{"ToneAskedAtTheStopStep", {{0, 511}, {(kToneSteps + 1) * kStep, 4111}}},
        // Asked for at the clock of the step that loads the second tone: it waits behind it.
        SameClockCase{"ToneAskedAtALoadStep", {{0, 511}, {0, 1110}, {(kToneSteps + 1) * kStep, 4111}}},
        // Stopped at the step that loads the second tone.
        SameClockCase{"StopAtALoadStep",
                      {{0, 511}, {0, 1110}, {(kToneSteps + 1) * kStep, 0}, {(kToneSteps + 5) * kStep, 4111}}}),
    [](const testing::TestParamInfo<SameClockCase>& info) { return std::string(info.param.name); });

// The first callback skips the silence before it, and from then on the device plays the
// recording exactly a latency behind the clock it asks at.
TEST(ToneFeed, PlaysTheRecordingALatencyBehind) {
  Program program;
  program.playAt(kClocksPerSecond / 2, 511);
  program.playAt(kClocksPerSecond / 2, 4111);
  const std::vector<std::int16_t>& recording = program.recording(kClocksPerSecond);
  Device device(program.ring);
  const std::uint64_t first = 12000;  // a quarter of a second in
  device.askInStep(first, recording.size() - kBuffer);
  EXPECT_EQ(device.feed.skips(), 1u);
  EXPECT_EQ(device.feed.holds(), 0u);
  EXPECT_TRUE(samePlayed(device.played, 0, recording, first, device.played.size()));
}

// One callback off the mapping by `off` (positive: the device is behind the clock, negative:
// ahead), with a tone sounding or not. Silence is put right at once; a sounding tone plays on
// unbroken within the allowance for its direction.
struct DriftCase {
  const char* name;
  bool sounding;
  double offMs;
  int skips, holds;
};

class Drift : public testing::TestWithParam<DriftCase> {};

TEST_P(Drift, PutRightOnlyBeyondTheAllowance) {
  const DriftCase& c = GetParam();
  Program program;
  // A long tone from 0.1 s on (200 Ticks, about 11 s); or nothing at all.
  if (c.sounding) program.playAt(kClocksPerSecond / 10, 511, 200);
  const std::vector<std::int16_t>& recording = program.recording(3 * kClocksPerSecond);
  Device device(program.ring);
  const std::uint64_t second = kSampleRate;
  device.askInStep(second, 2 * second);
  const std::uint64_t next = device.feed.nextSample();
  const double offClocks = c.offMs * static_cast<double>(kMs);
  const Clocks asked = static_cast<Clocks>(static_cast<double>(askingFor(next)) + offClocks);
  const std::size_t at = device.ask(asked);
  EXPECT_EQ(device.feed.skips(), 1u + static_cast<unsigned>(c.skips)) << "the first callback skips to 1 s";
  EXPECT_EQ(device.feed.holds(), static_cast<unsigned>(c.holds));
  if (c.skips + c.holds == 0) {
    EXPECT_TRUE(samePlayed(device.played, 0, recording, second, device.played.size())) << "unbroken";
  } else {
    // Back on the mapping: the callback ends where the clock it asked at says.
    const std::uint64_t target = sampleAtOrAfter(asked - kTiming.latency);
    if (c.skips > 0) {
      EXPECT_EQ(device.feed.nextSample(), target + kBuffer);
    } else {
      // Silence for as much as it is ahead, up to the whole callback.
      const std::uint64_t hold = std::min<std::uint64_t>(next - target, kBuffer);
      EXPECT_EQ(device.feed.nextSample(), next + kBuffer - hold);
      EXPECT_TRUE(silentFrom(device.played, at, at + hold));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ToneFeed, Drift,
                         testing::Values(DriftCase{"SilenceBehind", false, 1, 1, 0},
                                         DriftCase{"SilenceAhead", false, -1, 0, 1},
                                         DriftCase{"ToneBehindWithinTheDrift", true, 15, 0, 0},
                                         DriftCase{"ToneAheadWithinTheDrift", true, -15, 0, 0},
                                         DriftCase{"ToneAheadBeyondTheDrift", true, -25, 0, 1},
                                         // The lag a program keeps after a stall, on top of the drift.
                                         DriftCase{"ToneBehindByAStallsKeptLag", true, 110, 0, 0},
                                         DriftCase{"ToneBehindBeyondThat", true, 130, 1, 0}),
                         [](const testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

// Where the tones lie: the lengths of the stretches of sound, in order (a stretch ends at the
// first quarter millisecond without a sample beyond a fifth of the level).
std::vector<std::size_t> soundLengths(const std::vector<std::int16_t>& x, std::size_t from) {
  std::vector<std::size_t> lengths;
  std::size_t start = 0, quiet = 0;
  bool sounding = false;
  for (std::size_t i = from; i < x.size(); ++i) {
    const bool loud = std::abs(x[i]) > 2000;
    if (loud && !sounding) start = i;
    if (loud) quiet = 0;
    sounding = sounding || loud;
    if (sounding && !loud && ++quiet == 12) {
      lengths.push_back(i + 1 - quiet - start);
      sounding = false;
    }
  }
  return lengths;
}

// The process stopped in the middle of a tone: when it goes on, the device is told the clock
// the program goes on from (the kept lag ahead of where it stopped, not the seconds of the
// stall). The rest of the tone plays whole, and so does every tone after it, as the device
// catches up in the silences between them only.
TEST(ToneFeed, ToneCutByAStallPlaysOnWhole) {
  Program program;
  program.playAt(kClocksPerSecond / 2, 511);
  program.playAt(kClocksPerSecond / 2, 4111);
  // Then tones 60 ms apart: 3.4 ms of silence between them.
  const Clocks tonesFrom = kClocksPerSecond / 2 + (2 * kToneSteps + 1) * kStep + 5 * kMs;
  for (int k = 0; k < 8; ++k) program.playAt(tonesFrom + static_cast<Clocks>(k) * 60 * kMs, k % 2 ? 4500 : 1110);
  const std::vector<std::int16_t>& recording = program.recording(2 * kClocksPerSecond);
  Device device(program.ring);
  const std::uint64_t first = sampleAtOrAfter(kClocksPerSecond / 4);
  const std::uint64_t midTone = sampleAtOrAfter(kClocksPerSecond / 2 + 20 * kStep);
  device.askInStep(first, midTone);
  const std::uint64_t stopped = device.feed.nextSample();
  // After the stall the clock runs 100 ms ahead of where it stopped, at real speed.
  const Clocks resumedAt = askingFor(stopped) + kClocksPerSecond / 10;
  for (std::uint64_t i = 0; i * kBuffer < kSampleRate; ++i) {
    device.ask(resumedAt + (i * kBuffer * kUnitsPerSample) / kUnitsPerClock);
  }
  const std::vector<std::size_t> recorded = soundLengths(recording, first);
  ASSERT_EQ(recorded.size(), 9u);
  EXPECT_EQ(soundLengths(device.played, 0), recorded) << "every tone whole";
  const std::uint64_t twoTonesEnd = sampleAtOrAfter(kClocksPerSecond / 2 + (2 * kToneSteps + 1) * kStep);
  EXPECT_TRUE(samePlayed(device.played, 0, recording, first, twoTonesEnd + 10 - first)) << "unbroken through the stall";
  EXPECT_EQ(device.feed.holds(), 0u);
  // Caught up by the end: the last callback (the last i of the loop above) was on the mapping again.
  const Clocks lastAsked = resumedAt + (((kSampleRate - 1) / kBuffer) * kBuffer * kUnitsPerSample) / kUnitsPerClock;
  EXPECT_EQ(device.feed.nextSample(), sampleAtOrAfter(lastAsked - kTiming.latency) + kBuffer);
}

// The feed skips or holds only where the copy says nothing sounds: every sample from there
// on must be silence, the trace of a tone's last edge included.
TEST(ToneMirror, SilentOnlyWhereEverySampleIsZero) {
  Program program;
  program.playAt(kClocksPerSecond / 10, 511);
  program.playAt(kClocksPerSecond / 10, 4111);
  const std::vector<std::int16_t>& recording = program.recording(kClocksPerSecond / 2);
  ToneMirror mirror(program.ring);
  for (std::size_t i = 0; i < recording.size(); ++i) {
    const bool silent = mirror.silent();
    std::int16_t sample = 0;
    mirror.render(&sample, 1);
    if (silent) {
      ASSERT_EQ(sample, 0) << "sample " << i << " said to be silent";
    }
  }
}

// The program's changes reach the device's thread late (its thread was held up past the
// margin the feed keeps). Whatever the delay, every tone sounds whole: changes late by less
// than a step still take effect on their own moments, as the recording has them; later ones
// as soon as they come. The second tone is asked for in the first one's last step, the latest
// moment the next step still takes it at.
struct LateCase {
  const char* name;
  double delayMs;
  bool exact;  // the device plays the recording sample for sample
};

class LateChanges : public testing::TestWithParam<LateCase> {};

TEST_P(LateChanges, EveryToneSoundsWhole) {
  Program program;
  const Clocks start = kClocksPerSecond / 10;
  program.playAt(start, 511);
  program.playAt(start + kToneSteps * kStep, 4111);
  const std::vector<std::int16_t>& recording = program.recording(kClocksPerSecond / 2);
  // The device sees each change `delay` after its clock.
  const auto delay = static_cast<Clocks>(GetParam().delayMs * static_cast<double>(kMs));
  ToneCommandRing delivered;
  ToneMirror mirror(delivered);
  std::vector<std::int16_t> played(recording.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    const Clocks now = i * kUnitsPerSample / kUnitsPerClock;
    ToneCommand command;
    while (program.ring.peek(command) && command.at + delay <= now) {
      delivered.push(command);
      program.ring.pop();
    }
    mirror.render(&played[i], 1);
  }
  const std::vector<std::size_t> recorded = soundLengths(recording, 0);
  ASSERT_EQ(recorded.size(), 1u) << "back to back";
  if (GetParam().exact) {
    EXPECT_TRUE(samePlayed(played, 0, recording, 0, recording.size()));
  } else {
    // Both tones, with a gap between where the first one's delay did not cover the second's.
    const std::vector<std::size_t> heard = soundLengths(played, 0);
    ASSERT_GE(heard.size(), 1u);
    ASSERT_LE(heard.size(), 2u);
    std::size_t total = 0;
    for (std::size_t length : heard) total += length;
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(recorded[0]), 2.0);
  }
}

INSTANTIATE_TEST_SUITE_P(ToneMirror, LateChanges,
                         testing::Values(LateCase{"OnTime", 0, true}, LateCase{"LessThanAStepLate", 1.5, true},
                                         LateCase{"MoreThanAStepLate", 3, false}, LateCase{"ManyStepsLate", 40, false}),
                         [](const testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// The device's thread stops taking the program's changes (a hung sound server) while the
// program goes on playing tones: the ring fills, and the changes that do not fit are lost and
// counted. Once the device takes changes again, the copy is put right at the program's next
// start from an empty queue, and plays what the recording holds from there on.
TEST(ToneCommandSender, FullRingIsCountedAndTheCopyPutRightAtTheNextStart) {
  Program program;
  // 300 tones back to back from 0: 300 appends and one start, 45 more than the ring holds.
  for (int i = 0; i < 300; ++i) program.playAt(0, static_cast<std::int16_t>(500 + i));
  EXPECT_EQ(program.sender.lost(), 45u);
  const Clocks tonesEnd = (300 * kToneSteps + 1) * kStep;
  // The device takes up its work and catches up.
  Device device(program.ring);
  device.askInStep(0, sampleAtOrAfter(tonesEnd) + kSampleRate);
  // A tone after the engine ran out: the copy is right again.
  const Clocks later = tonesEnd + 2 * kClocksPerSecond;
  program.playAt(later, 4111);
  EXPECT_EQ(program.sender.lost(), 45u);
  const std::vector<std::int16_t>& recording = program.recording(later + kClocksPerSecond);
  const std::uint64_t resumed = device.feed.nextSample();
  const std::size_t at = device.played.size();
  device.askInStep(resumed, recording.size() - kBuffer);
  EXPECT_TRUE(samePlayed(device.played, at, recording, resumed, device.played.size() - at));
  EXPECT_FALSE(silentFrom(device.played, at, device.played.size())) << "the tone after it sounds";
  // What the ring held played as recorded.
  const std::size_t held = static_cast<std::size_t>(sampleAtOrAfter(255 / 2 * kToneSteps * kStep));
  EXPECT_TRUE(samePlayed(device.played, 0, recording, 0, held));
}

}  // namespace
}  // namespace boxel
