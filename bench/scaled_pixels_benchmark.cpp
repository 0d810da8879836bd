// How much of the picture a present scales, against how much of it changed: the drawing runs
// on the virtual clock with a display that records changes, as a window's does, and at every
// refresh (60 a second) the recorded rectangles are scaled as the processor presenters scale
// them. The counters give the device pixels scaled per refresh, the screen pixels whose colour
// changed per refresh times the scale squared (the floor: each changed screen pixel covers
// that many device pixels), and their ratio. Picture sizes: a 640x480 window and the 4:3
// picture of a 1920x1080 screen; the third argument, when not 0, joins the rectangles into at
// most that many before scaling, as the presenters once did, for comparison.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/boxel_program.h"
#include "console/console.h"
#include "console/damage.h"
#include "console/display.h"
#include "host/picture/palette_lookup.h"
#include "host/picture/sharp_scaler.h"
#include "support/program_fixture.h"
#include "timing/timer_event.h"
#include "timing/virtual_timeline.h"

namespace boxel::bench {
namespace {

constexpr double kRefreshesPerSecond = 60;

// A headless display that wants the changes recorded.
class RecordingDisplay final : public NullDisplay {
 public:
  Damage* damageRecord() override { return &damage; }
  Damage damage;
};

// The program drawing, pass by pass, into a screen whose changes are recorded.
struct DrawingRig {
  DrawingRig()
      : timeline(clock, keys, script),
        console(screen, keys, clock, timeline, display),
        timer(clock),
        tones(clock),
        program({console, timer, tones, random}, state) {
    console.enterGraphicsMode();
    random.setState(12345);
    program.startDrawing();
    program.rearmPoint();
  }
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
  RecordingDisplay display;
  Console console;
  TimerEvent timer;
  RandomSource random;
  test::RecordingTones tones;
  ProgramState state;
  BoxelProgram program;
};

// Screen pixels whose colour differs between two screens, each through its own palette.
long changedPixels(const Screen& before, const PaletteLookup& beforeColours, const Screen& now,
                   const PaletteLookup& nowColours) {
  long count = 0;
  for (std::size_t i = 0; i < now.pixels.size(); ++i)
    count += beforeColours[before.pixels[i]] != nowColours[now.pixels[i]] ? 1 : 0;
  return count;
}

void BM_ScaledPerRefresh(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int joinedTo = static_cast<int>(state.range(2));
  auto rig = std::make_unique<DrawingRig>();
  SharpScaler scaler;
  scaler.setSize(width, height);
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  PaletteLookup lookup{};
  PaletteLookup shownColours{};
  buildPaletteLookup(rig->screen.palette, shownColours);
  auto shown = std::make_unique<Screen>(rig->screen);
  rig->display.damage.clear();
  Clocks nextRefresh = rig->clock.now;
  long scaled = 0;
  long changed = 0;
  long refreshes = 0;
  for (auto _ : state) {
    nextRefresh += static_cast<Clocks>(kClocksPerSecond / kRefreshesPerSecond);
    while (rig->clock.now < nextRefresh) rig->pass();
    Damage& damage = rig->display.damage;
    if (joinedTo > 0) damage.reduceTo(joinedTo);
    buildPaletteLookup(rig->screen.palette, lookup);
    for (const PixelRect& rect : damage.rects())
      scaled += scaler.scaleRect(rig->screen, lookup, picture.data(), width, rect).area();
    damage.clear();
    state.PauseTiming();
    changed += changedPixels(*shown, shownColours, rig->screen, lookup);
    *shown = rig->screen;
    shownColours = lookup;
    ++refreshes;
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(picture.data());
  const double scaleSquared = (width / double{kScreenWidth}) * (height / double{kScreenHeight});
  const double floor = static_cast<double>(changed) * scaleSquared;
  state.counters["scaled_per_refresh"] = static_cast<double>(scaled) / static_cast<double>(refreshes);
  state.counters["changed_x_scale2"] = floor / static_cast<double>(refreshes);
  state.counters["ratio"] = floor > 0 ? static_cast<double>(scaled) / floor : 0;
}
BENCHMARK(BM_ScaledPerRefresh)
    ->Args({640, 480, 0})
    ->Args({1440, 1080, 0})
    ->Args({640, 480, 8})
    ->Args({1440, 1080, 8})
    ->Iterations(6000);

}  // namespace
}  // namespace boxel::bench
