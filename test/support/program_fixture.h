#pragma once
// The whole program on the headless clock, with tones recorded instead of played.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/boxel_program.h"
#include "base/errors.h"
#include "console/console.h"
#include "console/display.h"
#include "host/desktop/tone_service.h"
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
inline constexpr std::uint32_t kLargestState = 0xFFFFFF;  // the generator has 2^24 states
inline constexpr float kStatesAsSingle = 16777216.0f;

inline std::uint32_t stateBefore(std::uint32_t next) {
  std::uint32_t inverse = 1;  // the multiplier's inverse modulo 2^24, by Newton's iteration
  for (int i = 0; i < 5; ++i) inverse *= 2 - RandomSource::kMultiplier * inverse;
  return ((next - RandomSource::kIncrement) * inverse) & 0xFFFFFFu;
}

// The generator states whose value v leads `decide` to another answer when the product
// v x k is rounded to a single, as a single-precision product would be, than when it is taken
// exactly. `decide` gets the floor of the product. These are the states at which a chance
// computed in single precision goes wrong.
template <class Decide>
std::vector<std::uint32_t> statesWhereASingleProductDecidesOtherwise(int k, Decide decide) {
  std::vector<std::uint32_t> states;
  for (std::uint32_t s = 0; s <= kLargestState; ++s) {
    const float value = static_cast<float>(s) / kStatesAsSingle;
    const volatile float single = value * static_cast<float>(k);  // rounded to a single here
    if (decide(std::floor(static_cast<double>(single))) != decide(std::floor(static_cast<double>(value) * k)))
      states.push_back(s);
  }
  return states;
}

struct ProgramRig {
  // Recorded: tones are only noted down. Service: the real tone service runs on the virtual
  // clock, silently, as in a headless run.
  enum class Sound { Recorded, Service };

  explicit ProgramRig(std::vector<ScriptedKey> scripted = {}, Sound sound = Sound::Recorded)
      : script(std::move(scripted)),
        timeline(clock, keys, script),
        console(screen, keys, clock, timeline, display),
        timer(clock),
        tones(clock),
        service(sound == Sound::Service ? makeTones(clock, timeline, nullptr, "") : nullptr),
        program({console, timer, service ? static_cast<Tones&>(*service) : tones, random}, state) {}

  // The state a run has after its entry, without the title screen: graphics shown, the
  // random source in the given state, then the program's own start of the drawing.
  void startDrawing(std::uint32_t randomState = 12345) {
    console.enterGraphicsMode();
    random.setState(randomState);
    program.startDrawing();
  }

  // One pass of the frame loop; a timed clear resumes at rearmPoint as in the real loop.
  void pass() {
    try {
      program.runPass();
    } catch (const ResumeAtRearmPoint&) {
      program.rearmPoint();
    }
  }

  Screen screen;
  KeyQueue keys;
  RunClock clock;
  KeyScript script;
  VirtualTimeline timeline;
  // Shows nothing; counts the frames of the drawing it is told of, as --fps displays do.
  struct FrameCountingDisplay final : NullDisplay {
    std::uint64_t framesBegun = 0;
    void frameBegins() override { ++framesBegun; }
  } display;
  Console console;
  TimerEvent timer;
  RandomSource random;
  RecordingTones tones;
  std::unique_ptr<ToneService> service;
  ProgramState state;
  BoxelProgram program;
};

inline std::unique_ptr<ProgramRig> makeRig(std::vector<ScriptedKey> scripted = {},
                                           ProgramRig::Sound sound = ProgramRig::Sound::Recorded) {
  return std::make_unique<ProgramRig>(std::move(scripted), sound);
}

inline ScriptedKey keyAt(double seconds, Key key) {
  return {static_cast<Clocks>(seconds * static_cast<double>(kClocksPerSecond)), key};
}

}  // namespace boxel::test
