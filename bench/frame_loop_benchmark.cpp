// The cost of the drawing itself: one pass of the frame loop at the starting delay of 128
// polls, and the four mirrored outlines alone.

#include <benchmark/benchmark.h>

#include "headless_rig.h"

namespace boxel::bench {
namespace {

// One pass at delay 128 on the virtual clock: two chances, 128 polls, a step and a drawing.
// Timed clears fall due about every 4400 passes and are part of the average, as in a run.
void BM_FramePassDelay128(benchmark::State& state) {
  auto rig = makeFrameLoopRig();
  for (auto _ : state) rig->pass();
  benchmark::DoNotOptimize(rig->screen.pixels.data());
  state.counters["clock_s_per_pass"] =
      static_cast<double>(rig->clock.now) / kClocksPerSecond / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FramePassDelay128);

// drawMirroredBoxes alone: its check point, the colour step and four clipped outlines. The
// corners stay where the first boxes put them; every call flips the y offsets, as in a run.
void BM_DrawMirroredBoxes(benchmark::State& state) {
  auto rig = makeFrameLoopRig();
  BoxPattern& boxes = rig->state.pattern;
  boxes.x1 = static_cast<std::int16_t>(state.range(0));
  boxes.y1 = static_cast<std::int16_t>(state.range(1));
  boxes.x2 = static_cast<std::int16_t>(-state.range(0) / 3);
  boxes.y2 = static_cast<std::int16_t>(state.range(1) / 2);
  for (auto _ : state) drawMirroredBoxes(rig->program.pattern());
  benchmark::DoNotOptimize(rig->screen.pixels.data());
}
// A small box, a mid-sized one and one whose outlines reach past the screen's edges.
BENCHMARK(BM_DrawMirroredBoxes)->Args({10, 8})->Args({60, 40})->Args({149, 98});

}  // namespace
}  // namespace boxel::bench
