#pragma once
// The whole program on the headless clock, with tones recorded instead of played.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/boxel_program.h"
#include "console/console.h"
#include "console/display.h"
#include "timing/virtual_timeline.h"

namespace boxel::test {

struct ToneCall {
  std::int16_t frequency;
  float duration;
  Clocks at;
  friend bool operator==(const ToneCall&, const ToneCall&) = default;
};

class RecordingTones final : public Tones {
 public:
  explicit RecordingTones(const RunClock& clock) : clock_(clock) {}
  void playTone(std::int16_t frequency, float duration) override { calls.push_back({frequency, duration, clock_.now}); }
  void stopTones() override {}
  std::vector<std::int16_t> frequencies() const {
    std::vector<std::int16_t> result;
    for (const ToneCall& call : calls) result.push_back(call.frequency);
    return result;
  }
  std::vector<ToneCall> calls;

 private:
  const RunClock& clock_;
};

// The state of the generator just before the given one, so that a test can make the next
// value land exactly where it wants.
inline std::uint32_t stateBefore(std::uint32_t next) {
  std::uint32_t inverse = 1;  // the multiplier's inverse modulo 2^24, by Newton's iteration
  for (int i = 0; i < 5; ++i) inverse *= 2 - RandomSource::kMultiplier * inverse;
  return ((next - RandomSource::kIncrement) * inverse) & 0xFFFFFFu;
}

struct ProgramRig {
  explicit ProgramRig(std::vector<ScriptedKey> scripted = {})
      : script(std::move(scripted)),
        timeline(clock, keys, script),
        console(screen, keys, clock, timeline, display),
        timer(clock),
        tones(clock),
        program({console, timer, tones, random}, state) {}

  // The state a run has after its entry, without the title screen: graphics shown, delay 128.
  void startDrawing(std::uint32_t randomState = 12345) {
    console.enterGraphicsMode();
    random.setState(randomState);
    state.delay = 128;
    newBackground(program.pattern());
    newSteps(program.pattern());
    newBoxes(program.pattern());
    program.chooseClearInterval();
    state.timedClear = 1;
  }

  Screen screen;
  KeyQueue keys;
  RunClock clock;
  KeyScript script;
  VirtualTimeline timeline;
  NullDisplay display;
  Console console;
  TimerEvent timer;
  RandomSource random;
  RecordingTones tones;
  ProgramState state;
  BoxelProgram program;
};

inline std::unique_ptr<ProgramRig> makeRig(std::vector<ScriptedKey> scripted = {}) {
  return std::make_unique<ProgramRig>(std::move(scripted));
}

inline ScriptedKey keyAt(double seconds, Key key) {
  return {static_cast<Clocks>(seconds * static_cast<double>(kClocksPerSecond)), key};
}

}  // namespace boxel::test
