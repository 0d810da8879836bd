#pragma once
// A Host for running the whole program in-process through runBoxel, headless: no window, the
// text cursor at row 1, column 1, the real tone service on the program clock (silent), and the
// screenshot kept in memory. Every playTone also takes a sample of the run (its clock, the
// heap in use and the operator new count) into storage reserved beforehand, so that a test
// can watch the run's memory while it runs. Needs allocation_probe.h in the same binary.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "app/host.h"
#include "app/options.h"
#include "console/display.h"
#include "host/tone_service.h"
#include "timing/virtual_timeline.h"
#include "program_fixture.h"

namespace boxel::test {

struct RunSample {
  Clocks at = 0;
  std::size_t heapInUse = 0;
  long operatorNews = 0;
};

class SamplingTones final : public Tones {
 public:
  static constexpr std::size_t kCapacity = 8192;

  SamplingTones(Tones& tones, const RunClock& clock) : tones_(tones), clock_(clock) {}
  void playTone(std::int16_t frequency, float duration) override {
    if (count_ < kCapacity)
      samples_[count_++] = {clock_.now, heapInUse(), allocationCounts().operatorNews.load()};
    tones_.playTone(frequency, duration);
  }
  void stopTones() override { tones_.stopTones(); }

  std::size_t size() const { return count_; }
  const RunSample& operator[](std::size_t i) const { return samples_[i]; }

 private:
  Tones& tones_;
  const RunClock& clock_;
  std::array<RunSample, kCapacity> samples_{};
  std::size_t count_ = 0;
};

class HeadlessHost final : public Host {
 public:
  Display& display() override { return display_; }
  TextCursor startCursor() override { return {}; }
  std::unique_ptr<Timeline> makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                         const Screen&) override {
    return std::make_unique<VirtualTimeline>(clock, keys, script);
  }
  TimeOfDay localTimeOfDay() override { return {12, 0, 0, 0}; }
  Tones& tones(RunClock& clock, Timeline& timeline) override {
    if (!tones_) {
      clock_ = &clock;
      tones_ = makeTones(clock, timeline, nullptr, "");
      sampling_ = std::make_unique<SamplingTones>(*tones_, clock);
    }
    return *sampling_;
  }
  void finishTones() override {
    if (clock_ != nullptr && !endClock) endClock = clock_->now;
    if (tones_) tones_->finish();
  }
  void writeScreenshot(const std::string&, const Screen& screen) override { screenshot = screen; }

  const SamplingTones& samples() const { return *sampling_; }

  std::optional<Screen> screenshot;
  std::optional<Clocks> endClock;  // the clock when the program's end began

 private:
  NullDisplay display_;
  const RunClock* clock_ = nullptr;
  std::unique_ptr<ToneService> tones_;
  std::unique_ptr<SamplingTones> sampling_;
};

// Keys for a long run: one every `spacing` seconds from a rotation of commands and plain keys
// that keeps delay between 64 and 256, and every `holdEvery` seconds a block of H, T and an
// Enter pause (ended by a letter half a second later), which stop and restart timed clearing.
// Escape comes last, at `seconds`.
inline std::vector<ScriptedKey> busyKeyScript(double seconds, double spacing, double holdEvery) {
  const Key rotation[] = {
      Key::character(' '),  Key::character('S'),  Key::character('a'),  Key::extended(59),
      Key::character('F'),  Key::character('f'),  Key::extended(72),    Key::character('s'),
      Key::character('Z'),  Key::breakKey(),      Key::character(' '),  Key::extended(81),
      Key::character('9'),  Key::character('\t'), Key::character('F'),  Key::character('S'),
      Key::extended(68),    Key::character('q'),  Key::character('T'),  Key::character('t'),
  };
  std::vector<ScriptedKey> keys{keyAt(0, Key::character('x'))};  // answers the title screen
  std::size_t next = 0;
  double nextHold = holdEvery;
  for (double t = spacing; t < seconds - spacing; t += spacing) {
    if (t >= nextHold) {
      keys.push_back(keyAt(t, Key::character('h')));
      keys.push_back(keyAt(t + spacing / 3, Key::character('T')));
      keys.push_back(keyAt(t + spacing * 2 / 3, Key::character(13)));
      keys.push_back(keyAt(t + spacing * 2 / 3 + 0.5, Key::character('k')));
      nextHold += holdEvery;
      continue;
    }
    keys.push_back(keyAt(t, rotation[next++ % std::size(rotation)]));
  }
  keys.push_back(keyAt(seconds, Key::character(27)));
  return keys;
}

// Options of a headless run seeded at `timeOfDay` with the given key script.
inline Options headlessOptions(std::vector<ScriptedKey> keys, TimeOfDay timeOfDay = {12, 0, 0, 0}) {
  Options options;
  options.headless = true;
  options.timeOfDay = timeOfDay;
  options.keys = std::move(keys);
  return options;
}

}  // namespace boxel::test
