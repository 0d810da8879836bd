// How much of the picture a present scales, against how much of it changed: the drawing runs
// on the virtual clock with a display that records changes, as a window's does, and at every
// refresh (60 a second) the recorded rectangles are scaled as the processor presenters scale
// them. The counters give the device pixels scaled per refresh, the screen pixels whose colour
// changed per refresh times the scale squared (the floor: each changed screen pixel covers
// that many device pixels), and their ratio. Picture sizes: a 640x480 window and the 4:3
// picture of a 1920x1080 screen; the third argument, when not 0, joins the rectangles into at
// most that many before scaling, as the presenters once did, for comparison.
//
// BM_ScaleTimePerRefresh times the scaling alone, as a window's presents meet it: ten seconds of
// the drawing's changes, recorded first, are scaled refresh by refresh into a buffer of a whole
// screen's size (the picture centred in it), as the X11 presenter does; after each refresh,
// untimed, another thread copies the scaled rectangles out, as the X server does, and (with the
// last argument 1) a buffer larger than the processor's caches is read through, as the rest of
// a busy desktop would between two refreshes. Without those the buffer stays in the cache and
// the figure shows only the arithmetic.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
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

// The calling thread's processor time: the time it ran, whoever else shares its core.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One refresh's worth of the drawing: the screen as it stood and the changes since the last.
struct RecordedRefresh {
  Screen screen;
  Damage damage;
};

// A thread standing for the X server: copies each refresh's scaled rectangles out of the buffer
// when told to.
class Reader {
 public:
  Reader(const std::uint32_t* buffer, int pitch, std::size_t size)
      : buffer_(buffer),
        pitch_(pitch),
        copy_(size),
        thread_([this] { run(); }) {}
  ~Reader() {
    stop_ = true;
    task_.store(1);
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // Copies out `count` rectangles and returns once done.
  void copy(const PixelRect* rects, int count) {
    rects_ = rects;
    count_ = count;
    task_.store(1);
    while (task_.load() != 0) {
    }
  }

 private:
  void run() {
    for (;;) {
      while (task_.load() == 0) {
      }
      if (stop_) return;
      for (int i = 0; i < count_; ++i) {
        const PixelRect& rect = rects_[i];
        for (int y = rect.y; y < rect.bottom(); ++y) {
          const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * pitch_ + rect.x;
          std::memcpy(copy_.data() + at, buffer_ + at, static_cast<std::size_t>(rect.width) * 4);
        }
      }
      task_.store(0);
    }
  }
  const std::uint32_t* buffer_;
  int pitch_;
  std::vector<std::uint32_t> copy_;
  const PixelRect* rects_ = nullptr;
  int count_ = 0;
  std::atomic<int> task_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_ScaleTimePerRefresh(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int bufferWidth = static_cast<int>(state.range(2));
  const int bufferHeight = static_cast<int>(state.range(3));
  const bool flush = state.range(4) != 0;
  constexpr int kRefreshes = 600;
  auto rig = std::make_unique<DrawingRig>();
  std::vector<RecordedRefresh> recorded(kRefreshes);
  rig->display.damage.clear();
  Clocks nextRefresh = rig->clock.now;
  for (RecordedRefresh& refresh : recorded) {
    nextRefresh += static_cast<Clocks>(kClocksPerSecond / kRefreshesPerSecond);
    while (rig->clock.now < nextRefresh) rig->pass();
    refresh.screen = rig->screen;
    refresh.damage = rig->display.damage;
    rig->display.damage.clear();
  }
  SharpScaler scaler;
  scaler.setSize(width, height);
  const std::size_t size = static_cast<std::size_t>(bufferWidth) * static_cast<std::size_t>(bufferHeight);
  std::vector<std::uint32_t> buffer(size);
  const int left = (bufferWidth - width) / 2;
  const int top = (bufferHeight - height) / 2;
  std::uint32_t* origin = buffer.data() + static_cast<std::ptrdiff_t>(top) * bufferWidth + left;
  Reader server(buffer.data(), bufferWidth, size);
  std::vector<std::uint8_t> others(flush ? 64u << 20 : 0);
  std::array<PixelRect, Damage::kCapacity> sent{};
  PaletteLookup lookup{};
  std::size_t next = 0;
  long scaled = 0;
  for (auto _ : state) {
    const RecordedRefresh& refresh = recorded[next];
    next = (next + 1) % recorded.size();
    int count = 0;
    const double start = threadSeconds();
    buildPaletteLookup(refresh.screen.palette, lookup);
    for (const PixelRect& rect : refresh.damage.rects()) {
      const PixelRect done = scaler.scaleRect(refresh.screen, lookup, origin, bufferWidth, rect);
      scaled += done.area();
      sent[static_cast<std::size_t>(count++)] = {done.x + left, done.y + top, done.width, done.height};
    }
    state.SetIterationTime(threadSeconds() - start);
    server.copy(sent.data(), count);
    for (std::size_t i = 0; i < others.size(); i += 64) others[i] = static_cast<std::uint8_t>(others[i] + 1);
  }
  benchmark::DoNotOptimize(buffer.data());
  benchmark::DoNotOptimize(others.data());
  state.counters["scaled_per_refresh"] = static_cast<double>(scaled) / static_cast<double>(state.iterations());
}
// A 640x480 window on a 1280x1024 screen, and the 4:3 picture of a 1920x1080 screen.
BENCHMARK(BM_ScaleTimePerRefresh)
    ->Args({640, 480, 1280, 1024, 0})
    ->Args({1440, 1080, 1920, 1080, 0})
    ->Args({640, 480, 1280, 1024, 1})
    ->Args({1440, 1080, 1920, 1080, 1})
    ->UseManualTime()
    ->Iterations(3000);

}  // namespace
}  // namespace boxel::bench
