// What the tones sound like: tone lengths, pitch, gaps and aliasing measured in the rendered
// samples, from a headless recording and from the SDL sound device (its disk driver).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "host/desktop/tone_service.h"
#include "host/files/wav_file.h"
#include "host/realtime/real_pace.h"
#include "support/fake_timeline.h"
#include "support/scratch_files.h"
#include "timing/square_wave.h"
#include "timing/tone_queue.h"

namespace boxel {
namespace {

namespace fs = std::filesystem;

constexpr double kPeak = 0.3 * 32767;
constexpr double kSamplesPerClock = 48000.0 / 1193180.0;
constexpr double kToneSamples = 33 * 2048 * kSamplesPerClock;  // 2718.98

// Half a period of a divisor, in samples.
double halfPeriod(int divisor) { return divisor / 2.0 * kSamplesPerClock; }
double pitch(int divisor) { return 1193180.0 / divisor; }

using HeadlessTimeline = test::FakeTimeline;

// A real run's tone waits: real time (the pace) catches up with the moment, then the program
// clock stands on it.
class PacedTimeline final : public Timeline {
 public:
  PacedTimeline(RunClock& clock, const RealPace& pace) : clock_(clock), pace_(pace) {}
  void attend() override {}
  void awaitKey() override {}
  void passUntil(Clocks moment) override {
    ++waits;
    while (pace_.now() < moment) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (clock_.now < moment) clock_.now = moment;
  }
  void pollsStuck() override {}
  int waits = 0;

 private:
  RunClock& clock_;
  const RealPace& pace_;
};

// A name in this process's own scratch directory, which goes when the process ends.
std::string scratchPath(const std::string& name) {
  static const test::ScratchDirectory scratch;
  return (scratch / name).string();
}

std::vector<std::int16_t> samplesOf(std::string_view bytes, std::size_t from) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return samples;
}

// The index of the first sample that is not silence (the size when all are).
std::size_t firstSound(const std::vector<std::int16_t>& x) {
  return static_cast<std::size_t>(std::find_if(x.begin(), x.end(), [](std::int16_t v) { return v != 0; }) - x.begin());
}

std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Checks the header of a 16-bit mono 48000 Hz PCM WAV file and returns its samples.
std::vector<std::int16_t> readWav(const std::string& path) {
  const std::string bytes = test::readWhole(path);
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return {};
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8);
  EXPECT_EQ(little(bytes, 16, 4), 16u);
  EXPECT_EQ(little(bytes, 20, 2), 1u);  // PCM
  EXPECT_EQ(little(bytes, 22, 2), 1u);  // mono
  EXPECT_EQ(little(bytes, 24, 4), 48000u);
  EXPECT_EQ(little(bytes, 28, 4), 96000u);
  EXPECT_EQ(little(bytes, 32, 2), 2u);
  EXPECT_EQ(little(bytes, 34, 2), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(little(bytes, 40, 4), bytes.size() - 44);
  return samplesOf(bytes, 44);
}

// Where a run of tones lies in the samples, found from the signal alone: the first and last
// crossing of half the peak level, and the zero crossings between (linearly interpolated).
struct Sounding {
  double onset = -1, end = -1;
  std::vector<double> crossings;
};

Sounding measure(const std::vector<std::int16_t>& x) {
  Sounding s;
  const double half = kPeak / 2;
  for (std::size_t i = 1; i < x.size(); ++i) {
    const double a = std::abs(x[i - 1]), b = std::abs(x[i]);
    if (a < half && b >= half && s.onset < 0) s.onset = i - 1 + (half - a) / (b - a);
    if (a >= half && b < half) s.end = i - 1 + (a - half) / (a - b);
    if ((x[i - 1] < 0) != (x[i] < 0) && s.onset >= 0) {
      s.crossings.push_back(i - 1 + double(x[i - 1]) / (x[i - 1] - x[i]));
    }
  }
  std::erase_if(s.crossings, [&](double t) { return t >= s.end; });
  return s;
}

// A new tone keeps the level its predecessor left and starts a fresh half-cycle at its first
// step, so its first crossing lies one of its own half-periods after the step. The tone starts
// at the first crossing after `from` from which the next spacings are its half-period.
double toneStart(const Sounding& s, double from, int divisor) {
  const double half = halfPeriod(divisor);
  constexpr std::size_t kSpacings = 6;
  for (std::size_t i = 0; i + kSpacings < s.crossings.size(); ++i) {
    if (s.crossings[i] <= from) continue;
    bool steady = true;
    for (std::size_t j = i; j < i + kSpacings; ++j) {
      steady = steady && std::abs(s.crossings[j + 1] - s.crossings[j] - half) < 0.2;
    }
    if (steady) return s.crossings[i] - half;
  }
  return -1;
}

// The mean pitch from the crossings that lie well inside [from, until].
double measuredPitch(const Sounding& s, double from, double until) {
  std::vector<double> inside;
  for (double t : s.crossings) {
    if (t > from + 100 && t < until - 100) inside.push_back(t);
  }
  if (inside.size() < 2) return 0;
  const double half = (inside.back() - inside.front()) / (inside.size() - 1);
  return 48000 / (2 * half);
}

// Magnitude of the windowed (Blackman-Harris) DFT at frequency f.
double magnitudeAt(const std::vector<double>& windowed, double f) {
  double re = 0, im = 0;
  for (std::size_t n = 0; n < windowed.size(); ++n) {
    const double phase = 2 * std::numbers::pi * f * n / 48000;
    re += windowed[n] * std::cos(phase);
    im -= windowed[n] * std::sin(phase);
  }
  return std::hypot(re, im);
}

// The strongest component below 3 kHz relative to the fundamental near `fundamental`, in dB.
double aliasLevel(const std::vector<std::int16_t>& x, std::size_t from, std::size_t count, double fundamental) {
  std::vector<double> windowed(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double p = 2 * std::numbers::pi * n / (count - 1);
    const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    windowed[n] = w * x[from + n];
  }
  double peak = 0;
  for (double f = fundamental - 60; f <= fundamental + 60; f += 1) {
    peak = std::max(peak, magnitudeAt(windowed, f));
  }
  double strongest = 0;
  for (double f = 0; f < 3000; f += 2) strongest = std::max(strongest, magnitudeAt(windowed, f));
  return 20 * std::log10(strongest / peak);
}

// The tones one after another, measured: each lasts 33 steps, at its own pitch, with no gap.
void expectBackToBack(const std::vector<std::int16_t>& x, const std::vector<int>& divisors) {
  const Sounding s = measure(x);
  ASSERT_GE(s.onset, 0) << "nothing sounds";
  std::vector<double> starts{s.onset};
  for (std::size_t k = 1; k < divisors.size(); ++k) {
    starts.push_back(toneStart(s, starts.back() + 100, divisors[k]));
  }
  starts.push_back(s.end);
  for (std::size_t k = 0; k < divisors.size(); ++k) {
    SCOPED_TRACE("tone " + std::to_string(k) + " of divisor " + std::to_string(divisors[k]));
    EXPECT_NEAR(starts[k + 1] - starts[k], kToneSamples, 1.0);
    EXPECT_NEAR(measuredPitch(s, starts[k], starts[k + 1]) / pitch(divisors[k]), 1, 0.005);
    std::printf("tone %zu (%.2f Hz): from sample %.2f, %.2f samples long, measured %.2f Hz\n", k, pitch(divisors[k]),
                starts[k], starts[k + 1] - starts[k], measuredPitch(s, starts[k], starts[k + 1]));
  }
  // No gap and no click: from the first edge to the last, every sample stands at the peak
  // level or on an edge between the two levels, and none goes beyond the peak.
  int low = 0;
  for (auto i = static_cast<std::size_t>(s.onset) + 1; i < static_cast<std::size_t>(s.end); ++i) {
    EXPECT_LE(std::abs(x[i]), kPeak + 1) << "at sample " << i;
    low = std::abs(x[i]) < kPeak / 2 ? low + 1 : 0;
    ASSERT_LT(low, 2) << "a gap at sample " << i;
  }
}

struct Recording {
  std::vector<std::int16_t> samples;
  std::string bytes;
};

// A headless run: the tones are asked for at clock 0 and the run ends at clock `end`.
Recording headlessRecording(const std::vector<std::int16_t>& frequencies, Clocks end) {
  const std::string path = scratchPath("headless.wav");
  RunClock clock;
  HeadlessTimeline timeline(clock);
  auto tones = makeTones(clock, timeline, nullptr, path);
  for (std::int16_t f : frequencies) tones->playTone(f, 1);
  clock.now = end;
  tones->finish();
  tones->finish();  // a second time does nothing
  Recording run{readWav(path), test::readWhole(path)};
  fs::remove(path);
  return run;
}

TEST(HeadlessRecording, HoldCommandTonesBackToBack) {
  const Clocks end = 200000;
  const Recording run = headlessRecording({511, 4111}, end);
  // Program clock 0 to the end, silence included: the samples lying before the end.
  EXPECT_EQ(run.samples.size(), (end * 48000 + 1193179) / 1193180);
  EXPECT_NEAR(measure(run.samples).onset, 2048 * kSamplesPerClock, 1.0);
  expectBackToBack(run.samples, {2334, 290});

  const Sounding s = measure(run.samples);
  const double second = toneStart(s, s.onset + 100, 290);
  const double alias = aliasLevel(run.samples, static_cast<std::size_t>(second) + 335, 2048, pitch(290));
  std::printf("strongest component below 3 kHz of the 4114 Hz tone: %.1f dB\n", alias);
  EXPECT_LT(alias, -40);

  EXPECT_EQ(headlessRecording({511, 4111}, end).bytes, run.bytes) << "byte for byte again";
}

TEST(HeadlessRecording, SameToneTwiceRunsOnUnbroken) {
  const Recording run = headlessRecording({511, 511}, 200000);
  const Sounding s = measure(run.samples);
  EXPECT_NEAR(s.end - s.onset, 2 * kToneSamples, 1.0);
  for (std::size_t i = 1; i < s.crossings.size(); ++i) {
    ASSERT_NEAR(s.crossings[i] - s.crossings[i - 1], halfPeriod(2334), 0.1) << i;
  }
}

TEST(HeadlessRecording, FrequencyZeroIsSilenceOfItsLength) {
  const Recording run = headlessRecording({0, 511}, 200000);
  EXPECT_NEAR(measure(run.samples).onset, 34 * 2048 * kSamplesPerClock, 1.0);
  expectBackToBack(run.samples, {2334});
}

TEST(HeadlessRecording, UnwritableFileIsReportedByName) {
  RunClock clock;
  HeadlessTimeline timeline(clock);
  const std::string path = scratchPath("no/such/dir/tones.wav");
  try {
    makeTones(clock, timeline, nullptr, path);
    FAIL() << "no error";
  } catch (const WavFileError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

// SDL's disk driver stands in for a sound card: it writes the device's samples to a file at
// about the pace of real time. The program's engine runs on the program clock, and the
// device plays a copy of it: the tones in the device's file are, sample for sample, those of
// the recording, which is rendered from the program clock alone.
TEST(SoundDevice, PlaysWhatTheProgramClockRecords) {
  const std::string raw = scratchPath("device.raw");
  const std::string wav = scratchPath("device.wav");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  RealPace pace;
  RunClock clock;
  PacedTimeline timeline(clock, pace);
  auto tones = makeTones(clock, timeline, &pace, wav);
  tones->startDevice();

  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  clock.now = pace.now();
  const Clocks asked = clock.now;
  tones->playTone(511, 1);
  tones->playTone(4111, 1);
  EXPECT_EQ(timeline.waits, 0) << "the first two calls do not wait";
  tones->playTone(1110, 1);
  EXPECT_EQ(timeline.waits, 1);
  // Held until the first tone's last step: its first step, 32 more, on the program clock.
  EXPECT_EQ(clock.now, asked + 33 * 2048);
  // The device plays at its own pace, behind real time on a busy machine: wait until its file
  // holds the three tones and a little after them (or give up after 30 s and let the checks
  // below say what is missing).
  const std::size_t length = static_cast<std::size_t>(3 * kToneSamples) + 10;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::int16_t> played = samplesOf(test::readWhole(raw), 0);
    if (const std::size_t at = firstSound(played); at < played.size() && at + length <= played.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  clock.now = pace.now();
  tones->finish();

  const std::vector<std::int16_t> device = samplesOf(test::readWhole(raw), 0);
  const std::vector<std::int16_t> recorded = readWav(wav);
  ASSERT_FALSE(device.empty()) << "the disk driver did not open";
  expectBackToBack(device, {2334, 290, 1074});
  expectBackToBack(recorded, {2334, 290, 1074});
  // The same samples from the first edge on, only later in the device's file.
  const std::size_t d = firstSound(device), r = firstSound(recorded);
  ASSERT_LE(d + length, device.size());
  ASSERT_LE(r + length, recorded.size());
  EXPECT_TRUE(std::equal(device.begin() + d, device.begin() + d + length, recorded.begin() + r));
  std::printf("device file %zu samples, recording %zu, tones from sample %zu of the recording\n", device.size(),
              recorded.size(), r);
  fs::remove(raw);
  fs::remove(wav);
}

// More changes of the tones than the command ring holds wait for the device (here real time
// stands still while the program runs 17 s ahead on a clock of its own, as a device that stopped
// taking them would leave them): the changes that do not fit are lost, and the run says so at
// its end.
TEST(SoundDevice, FullCommandRingIsReportedAtTheEnd) {
  struct StillClock final : MonotonicSource {
    std::uint64_t nanoseconds() const override { return 0; }
  } still;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  RealPace pace(still);
  RunClock clock;
  HeadlessTimeline timeline(clock);
  auto tones = makeTones(clock, timeline, &pace, "");
  tones->startDevice();
  // 300 appends and a start: 45 more than the ring holds, less the three at clock 0 that the
  // device may have taken already; and the clear that ends the run, when there is no room for it.
  for (int i = 0; i < 300; ++i) tones->playTone(static_cast<std::int16_t>(500 + i), 1);
  testing::internal::CaptureStderr();
  tones->finish();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string before = "boxel: the sound device fell behind and missed ";
  const std::string after = " changes of the tones\n";
  ASSERT_EQ(said.rfind(before, 0), 0u) << said;
  ASSERT_GE(said.size(), before.size() + after.size());
  EXPECT_EQ(said.substr(said.size() - after.size()), after);
  const int missed = std::stoi(said.substr(before.size()));
  EXPECT_GE(missed, 42);
  EXPECT_LE(missed, 46);
}

}  // namespace
}  // namespace boxel
