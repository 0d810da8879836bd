#pragma once
// The headless host of headless_host.h with every playTone also taking a sample of the run (its
// clock, the heap in use and the operator new count) into storage reserved beforehand, so that
// a test can watch the run's memory while it runs; and long key scripts. Needs
// allocation_probe.h in the same binary.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/allocation_probe.h"
#include "support/headless_host.h"
#include "support/program_fixture.h"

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
    if (count_ < kCapacity) samples_[count_++] = {clock_.now, heapInUse(), allocationCounts().operatorNews.load()};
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

// The headless host with every tone also taking a sample of the run.
class SamplingHeadlessHost final : public HeadlessHost {
 public:
  const SamplingTones& samples() const { return *sampling_; }

 protected:
  Tones& tonesPlayed(ToneService& service, const RunClock& clock) override {
    if (!sampling_) sampling_ = std::make_unique<SamplingTones>(service, clock);
    return *sampling_;
  }

 private:
  std::unique_ptr<SamplingTones> sampling_;
};

// Keys for a long run: one every `spacing` seconds from a rotation of commands and plain keys
// that keeps delay between 64 and 256, and every `holdEvery` seconds a block of H, T and an
// Enter pause (ended by a letter half a second later), which stop and restart timed clearing.
// Escape comes last, at `seconds`.
inline std::vector<ScriptedKey> busyKeyScript(double seconds, double spacing, double holdEvery) {
  const Key rotation[] = {
      Key::character(' '), Key::character('S'), Key::character('a'), Key::extended(59),    Key::character('F'),
      Key::character('f'), Key::extended(72),   Key::character('s'), Key::character('Z'),  Key::breakKey(),
      Key::character(' '), Key::extended(81),   Key::character('9'), Key::character('\t'), Key::character('F'),
      Key::character('S'), Key::extended(68),   Key::character('q'), Key::character('T'),  Key::character('t'),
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

}  // namespace boxel::test
