#pragma once
// A Host for running the whole program in-process through runBoxel, headless, as a headless
// run of the binary does: no window, the text cursor at row 1, column 1, noon as the time of
// day, the real tone service on the program clock (silent), and the screenshot kept in
// memory. Shared by the tests and the benchmarks.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/options.h"
#include "console/display.h"
#include "host/desktop/tone_service.h"
#include "timing/virtual_timeline.h"

namespace boxel::test {

class HeadlessHost : public Host {
 public:
  Display& display() override { return display_; }
  TextCursor startCursor() override { return {}; }
  std::unique_ptr<Timeline> makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, const Screen&) override {
    return std::make_unique<VirtualTimeline>(clock, keys, script);
  }
  TimeOfDay localTimeOfDay() override { return {12, 0, 0, 0}; }
  Tones& tones(RunClock& clock, Timeline& timeline) override {
    if (!service_) {
      clock_ = &clock;
      service_ = makeTones(clock, timeline, {}, "");
    }
    return tonesPlayed(*service_, clock);
  }
  void finishTones() override {
    if (clock_ != nullptr && !endClock) endClock = clock_->now;
    if (service_) service_->finish();
  }
  void writeScreenshot(const std::string&, const Screen& screen) override { screenshot = screen; }

  std::optional<Screen> screenshot;
  std::optional<Clocks> endClock;  // the clock when the program's end began

 protected:
  // What the program plays its tones through: the service itself, unless a host in a test
  // puts something in front of it. Called on every tones(); the first call makes the service.
  virtual Tones& tonesPlayed(ToneService& service, const RunClock&) { return service; }

 private:
  NullDisplay display_;
  const RunClock* clock_ = nullptr;
  std::unique_ptr<ToneService> service_;
};

// Options of a headless run seeded at `timeOfDay` with the given key script.
inline Options headlessOptions(std::vector<ScriptedKey> keys, TimeOfDay timeOfDay = {12, 0, 0, 0}) {
  Options options;
  options.headless = true;
  options.timeOfDay = timeOfDay;
  options.keys = std::move(keys);
  return options;
}

}  // namespace boxel::test
