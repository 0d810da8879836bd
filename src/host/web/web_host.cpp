#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/key_script_text.h"
#include "host/files/png_file.h"
#include "host/realtime/real_timeline.h"
#include "host/realtime/wall_clock.h"
#include "host/web/page_parameters.h"
#include "timing/tone_engine.h"
#include "timing/tone_feed.h"
#include "timing/tone_generator.h"
#include "timing/tone_mirror.h"
#include "timing/tone_queue.h"
#include "timing/virtual_timeline.h"

namespace boxel {

class WebTones;

namespace {

// The sound plays this far behind the program clock (85 ms): the page's audio callback comes
// when the page's thread is free, some tens of milliseconds late at times, and must still find
// the engine's output ready. It asks for a quarter of that at a time.
constexpr Clocks kLatency = kClocksPerSecond * 4096 / kSampleRate;
constexpr std::size_t kCallbackSamples = 1024;
// A drift between the callbacks and the program clock beyond this is put right (a skip ahead
// or a stretch of silence); within it the sound runs on unbroken. Behind, the lag the program
// may keep after a stall is allowed on top.
constexpr Clocks kLargestDrift = kClocksPerSecond / 25;
constexpr FeedTiming kFeedTiming{kLatency, kLargestDrift, kLongestPacedLag + kLargestDrift};

// The tones the page's audio callback pulls from, while a real run with sound is on.
WebTones* activeTones = nullptr;
std::int16_t callbackSamples[kCallbackSamples];

// The page's script inside EM_JS is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, pageWantSound, (int wanted), { BoxelPage.wantSound(wanted !== 0); });
EM_JS(void, pageOfferScreenshot, (const std::uint8_t* bytes, int length), { BoxelPage.offerScreenshot(bytes, length); });

// A headless run's turn for the browser: the page shows the progress and lets the browser
// draw and answer before the run goes on, so that the tab stays responsive.
EM_ASYNC_JS(void, pageYield, (double seconds, double passes), {
  await new Promise(function(resolve) { BoxelPage.yieldHeadless(seconds, passes, resolve); });
});
// The program waits for a key (1: before the drawing, on the title; 2: in a pause of the
// drawing) or goes on (0).
EM_JS(void, pageAwaitsKey, (int waiting), { BoxelPage.awaitsKey(waiting); });
// The program clock the run ended at (a whole number of clocks, exact in a double).
EM_JS(void, pageRunEnded, (double clocks), { BoxelPage.runClocks = clocks; });
// clang-format on

// The page asked the run to stop (its Stop button, or Escape on a headless page).
bool stopAsked = false;

// A headless run gives the browser back control at least this often (in milliseconds of real
// time), and looks at the real time at least once per this much program time: a stretch of
// drawing that short takes far less than the budget.
constexpr double kYieldEveryMs = 25;
constexpr Clocks kYieldCheck = kClocksPerSecond / 1000;

// The run's timeline as the page needs it: the host's own (virtual or real) timeline, plus the
// page's business at each look at the clock. The program's clock is never touched, so where a
// headless run yields has no part in its result: it only sets how often the timeline is asked
// to attend, and an extra look before a key's moment feeds nothing.
class PageTimeline final : public Timeline {
 public:
  PageTimeline(std::unique_ptr<Timeline> inner, RunClock& clock, bool headless, const std::uint64_t& passes)
      : inner_(std::move(inner)),
        clock_(clock),
        headless_(headless),
        passes_(passes) {
    lastYield_ = emscripten_get_now();
    lookSoon();
  }

  ~PageTimeline() override { pageRunEnded(static_cast<double>(clock_.now)); }

  void attend() override {
    endIfStopped();
    inner_->attend();
    yieldIfDue();
  }
  void awaitKey() override {
    endIfStopped();
    if (!headless_) pageAwaitsKey(passes_ > 0 ? 2 : 1);
    inner_->awaitKey();
    if (!headless_) pageAwaitsKey(0);
    endIfStopped();
    yieldIfDue();
  }
  void passUntil(Clocks moment) override {
    endIfStopped();
    inner_->passUntil(moment);
    yieldIfDue();
  }
  void pollsStuck() override { inner_->pollsStuck(); }

 private:
  static void endIfStopped() {
    if (stopAsked) throw RunEnded{};
  }
  void lookSoon() {
    if (headless_) clock_.attentionAt = std::min(clock_.attentionAt, clock_.now + kYieldCheck);
  }
  void yieldIfDue() {
    if (!headless_) return;
    const double now = emscripten_get_now();
    if (now - lastYield_ >= kYieldEveryMs) {
      pageYield(static_cast<double>(clock_.now) / kClocksPerSecond, static_cast<double>(passes_));
      lastYield_ = emscripten_get_now();
      endIfStopped();
    }
    lookSoon();
  }

  std::unique_ptr<Timeline> inner_;
  RunClock& clock_;
  bool headless_;
  const std::uint64_t& passes_;
  double lastYield_ = 0;
};

// The page's one host, for the page's Share button.
WebHost* activeHost = nullptr;
// Keys a real run on the page records for sharing (a megabyte reserved): far more than anyone
// types, and than a link holds.
constexpr std::size_t kKeyLogCapacity = 1 << 16;

}  // namespace

// The tones: the engine steps on the program clock, as in every run; with sound, its changes
// go to a copy of the engine (the shared ToneFeed) that the page's audio callback plays a
// fixed latency behind the paced time, as the desktop's sound device does.
class WebTones final : public Tones {
 public:
  WebTones(RunClock& clock, Timeline& timeline, const RealPace* pace)
      : pace_(pace),
        sender_(commands_),
        feed_(commands_, kFeedTiming),
        engine_(queue_, clock, timeline, nullptr, pace != nullptr ? &sender_ : nullptr),
        generator_(queue_, engine_) {
    if (pace != nullptr) activeTones = this;
    pageWantSound(pace != nullptr ? 1 : 0);
  }
  ~WebTones() override { finish(); }

  void playTone(std::int16_t frequency, float duration) override {
    if (!finished_) generator_.playTone(frequency, duration);
  }
  void stopTones() override { generator_.stopTones(); }
  void finish() {
    if (finished_) return;
    finished_ = true;
    generator_.stopTones();
    if (activeTones == this) activeTones = nullptr;
    pageWantSound(0);
    // The audio callback stopped taking the queue's changes for a while (the ring filled).
    if (sender_.lost() > 0) {
      std::fprintf(stderr, "boxel: the sound fell behind and missed %llu changes of the tones\n",
                   static_cast<unsigned long long>(sender_.lost()));
    }
  }

  // The audio callback's samples: the engine's copy held a fixed latency behind the paced time.
  void render(std::int16_t* out, std::size_t count) { feed_.render(pace_->followedNow(), out, count); }
  std::uint64_t skips() const { return feed_.skips(); }
  std::uint64_t waits() const { return feed_.holds(); }

 private:
  const RealPace* pace_;
  ToneQueue queue_;
  ToneCommandRing commands_;
  ToneCommandSender sender_;
  ToneFeed feed_;
  ToneEngine engine_;
  ToneGenerator generator_;
  bool finished_ = false;
};

WebHost::WebHost(const Options& options)
    : options_(options),
      display_(options.headless, options.showFps),
      timeOfDay_(options.timeOfDay) {
  activeHost = this;
  stopAsked = false;
}

WebHost::~WebHost() {
  if (activeHost == this) activeHost = nullptr;
}

std::unique_ptr<Timeline> WebHost::makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                                const Screen& screen) {
  std::unique_ptr<Timeline> timeline;
  if (options_.headless) {
    timeline = std::make_unique<VirtualTimeline>(clock, keys, script, nullptr);
  } else {
    // The record of the keys is reserved before the run, so that keeping it never allocates
    // while the program draws.
    if (!keyLog_) keyLog_ = std::make_unique<KeyLog>(kKeyLogCapacity);
    auto real = std::make_unique<RealTimeline>(clock, keys, script, display_, screen, keyLog_.get());
    realTimeline_ = real.get();
    timeline = std::move(real);
  }
  return std::make_unique<PageTimeline>(std::move(timeline), clock, options_.headless, passCount_.passes);
}

TimeOfDay WebHost::localTimeOfDay() {
  const TimeOfDay now = boxel::localTimeOfDay();
  if (!timeOfDay_) timeOfDay_ = now;
  return now;
}

PassObserver* WebHost::startRecording(const RunClock&, const Screen&) { return &passCount_; }

std::string WebHost::shareQuery(bool runEnded) const {
  if (!timeOfDay_) return {};
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.%02d", timeOfDay_->hours, timeOfDay_->minutes, timeOfDay_->seconds,
                timeOfDay_->hundredths);
  std::string query = std::string("time-of-day=") + time + "&frame-rate=" + std::to_string(options_.frameRate);
  // On the title no frame has begun: the replay waits there as the run does.
  if (!runEnded && passCount_.passes > 0)
    query += "&frames=" + std::to_string(passCount_.passes);
  else if (options_.frames)
    query += "&frames=" + std::to_string(*options_.frames);
  if (!options_.tail.empty()) query += "&tail=" + percentEncoded(options_.tail);
  return query;
}

std::optional<std::string> WebHost::sharedKeys() const {
  if (!keyLog_ || keyLog_->overflowed()) return std::nullopt;
  return formatKeyScript(keyLog_->keys());
}

Tones& WebHost::tones(RunClock& clock, Timeline& timeline) {
  if (!tones_) {
    const RealPace* pace = realTimeline_ != nullptr && !options_.mute ? &realTimeline_->pace() : nullptr;
    tones_ = std::make_unique<WebTones>(clock, timeline, pace);
  }
  return *tones_;
}

void WebHost::finishTones() {
  if (tones_) tones_->finish();
}

void WebHost::writeScreenshot(const std::string&, const Screen& screen) {
  const std::vector<std::uint8_t> bytes = screenshotPngBytes(screen);
  display_.showFinal(screen);
  pageOfferScreenshot(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace boxel

extern "C" {

// The page's Stop: the run ends at its next look at the clock, as a stop signal ends it on the
// desktop, and offers its screen as the screenshot.
EMSCRIPTEN_KEEPALIVE void boxel_stop() { boxel::stopAsked = true; }

// For the page's Share: the replay's parameters and its key script, each a string the page
// frees; null when the run cannot be shared (none runs, headless, or too many keys).
EMSCRIPTEN_KEEPALIVE char* boxel_share_query(int runEnded) {
  if (boxel::activeHost == nullptr) return nullptr;
  const std::string query = boxel::activeHost->shareQuery(runEnded != 0);
  if (query.empty()) return nullptr;
  return strdup(query.c_str());
}
EMSCRIPTEN_KEEPALIVE char* boxel_share_keys() {
  if (boxel::activeHost == nullptr) return nullptr;
  const auto keys = boxel::activeHost->sharedKeys();
  return keys ? strdup(keys->c_str()) : nullptr;
}

// The page's audio callback: the next samples to play (kCallbackSamples of them, 16-bit, 48000
// per second), or null when no run is playing sound.
EMSCRIPTEN_KEEPALIVE const std::int16_t* boxel_render_tones() {
  if (boxel::activeTones == nullptr) return nullptr;
  boxel::activeTones->render(boxel::callbackSamples, boxel::kCallbackSamples);
  return boxel::callbackSamples;
}

// How often the page's sound had to skip ahead or wait for the program (for tests and
// benchmarks), as "skips waits".
EMSCRIPTEN_KEEPALIVE int boxel_sound_skips() {
  return boxel::activeTones == nullptr ? -1 : static_cast<int>(boxel::activeTones->skips());
}
EMSCRIPTEN_KEEPALIVE int boxel_sound_waits() {
  return boxel::activeTones == nullptr ? -1 : static_cast<int>(boxel::activeTones->waits());
}

}  // extern "C"
