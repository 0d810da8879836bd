// How fast a headless run gets through Boxel's time: the whole program through runBoxel,
// title screen and exit included, reported as simulated seconds per CPU second
// ("sim_s_per_cpu_s"; the aim is at least 2000).

#include <benchmark/benchmark.h>

#include "app/run.h"
#include "headless_rig.h"

namespace boxel::bench {
namespace {

constexpr double kRunSeconds = 600;

void runHeadless(benchmark::State& state, const Options& options) {
  for (auto _ : state) {
    HeadlessHost host;
    if (runBoxel(options, host) != kExitNormal) state.SkipWithError("the run did not end normally");
  }
  state.counters["sim_s_per_cpu_s"] =
      benchmark::Counter(kRunSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Default settings: delay 128, 70 frames per second of Boxel's time, a timed clear every
// 30 to 120 s.
void BM_HeadlessRunDefault(benchmark::State& state) { runHeadless(state, headlessRun(kRunSeconds)); }
BENCHMARK(BM_HeadlessRunDefault)->Unit(benchmark::kMillisecond);

// Seven F keys at the start take delay to 1: a drawing after every poll, the heaviest load
// per second of Boxel's time.
void BM_HeadlessRunDelay1(benchmark::State& state) {
  std::vector<ScriptedKey> faster;
  for (int i = 1; i <= 7; ++i) faster.push_back(keyAt(0.2 * i, Key::character('F')));
  runHeadless(state, headlessRun(kRunSeconds, faster));
}
BENCHMARK(BM_HeadlessRunDelay1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace boxel::bench
