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
#include "program_fixture.h"
#include "timing/virtual_timeline.h"

namespace boxel::bench {

using test::keyAt;

// The program's records without runBoxel, for timing single passes and single operations:
// the tests' rig with the real tone service on the virtual clock, and timed clearing armed.
inline std::unique_ptr<test::ProgramRig> makeFrameLoopRig() {
  auto rig = test::makeRig({}, test::ProgramRig::Sound::Service);
  rig->startDrawing();
  rig->program.rearmPoint();
  return rig;
}

// A Host for a headless runBoxel: no window, the cursor at row 1, column 1, tones on the
// program clock, and the screenshot kept in memory.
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
    if (!tones_) tones_ = makeTones(clock, timeline, nullptr, "");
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
