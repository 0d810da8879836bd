#pragma once
// Headless set-ups for the benchmarks: the whole program on the virtual clock, either as
// separate records that a benchmark drives pass by pass, or as a Host for runBoxel that keeps
// its screenshot in memory. Tones run on the program clock, silently, as in a headless run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/boxel_program.h"
#include "app/host.h"
#include "app/options.h"
#include "base/errors.h"
#include "console/console.h"
#include "console/display.h"
#include "host/tone_service.h"
#include "timing/virtual_timeline.h"

namespace boxel::bench {

inline ScriptedKey keyAt(double seconds, Key key) {
  return {static_cast<Clocks>(seconds * static_cast<double>(kClocksPerSecond)), key};
}

// The program's records without runBoxel: for timing single passes and single operations.
struct FrameLoopRig {
  explicit FrameLoopRig(std::vector<ScriptedKey> scripted = {})
      : script(std::move(scripted)),
        timeline(clock, keys, script),
        console(screen, keys, clock, timeline, display),
        timer(clock),
        tones(makeTones(clock, timeline, false, "")),
        program({console, timer, *tones, random}, state) {}

  // The state right after the entry (title screen left out), with timed clearing armed.
  void startDrawing(std::uint32_t randomState = 12345) {
    console.enterGraphicsMode();
    random.setState(randomState);
    state.delay = 128;
    newBackground(program.pattern());
    newSteps(program.pattern());
    newBoxes(program.pattern());
    program.chooseClearInterval();
    state.timedClear = 1;
    program.rearmPoint();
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
  NullDisplay display;
  Console console;
  TimerEvent timer;
  RandomSource random;
  std::unique_ptr<ToneService> tones;
  ProgramState state;
  BoxelProgram program;
};

// A Host for a headless runBoxel: no window, the cursor at row 1, column 1, tones on the
// program clock, and the screenshot kept in memory.
class HeadlessHost final : public Host {
 public:
  Display& display() override { return display_; }
  TextCursor startCursor() override { return {}; }
  Tones& tones(RunClock& clock, Timeline& timeline) override {
    if (!tones_) tones_ = makeTones(clock, timeline, false, "");
    return *tones_;
  }
  void finishTones() override {
    if (tones_) tones_->finish();
  }
  void writeScreenshot(const std::string&, const Screen& screen) override { screenshot = screen; }

  std::optional<Screen> screenshot;

 private:
  NullDisplay display_;
  std::unique_ptr<ToneService> tones_;
};

// Options of a headless run seeded at noon that starts drawing at once and ends on Escape
// after `seconds` of Boxel's time, with `extra` keys typed in between.
inline Options headlessRun(double seconds, std::vector<ScriptedKey> extra = {}) {
  Options options;
  options.headless = true;
  options.timeOfDay = TimeOfDay{12, 0, 0, 0};
  options.keys.push_back(keyAt(0, Key::character('x')));
  for (const ScriptedKey& key : extra) options.keys.push_back(key);
  options.keys.push_back(keyAt(seconds, Key::character(27)));
  return options;
}

}  // namespace boxel::bench
