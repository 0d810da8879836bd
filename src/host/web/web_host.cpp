#include "host/web/web_host.h"

#include <emscripten.h>

#include <cstdio>

#include "host/files/png_file.h"
#include "host/realtime/real_timeline.h"
#include "host/realtime/wall_clock.h"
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

EM_JS(void, pageWantSound, (int wanted), { BoxelPage.wantSound(wanted !== 0); });
EM_JS(void, pageOfferScreenshot, (const std::uint8_t* bytes, int length), { BoxelPage.offerScreenshot(bytes, length); });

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
    : options_(options), display_(options.headless, options.showFps) {}

WebHost::~WebHost() = default;

std::unique_ptr<Timeline> WebHost::makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                                const Screen& screen) {
  if (options_.headless) return std::make_unique<VirtualTimeline>(clock, keys, script, nullptr);
  auto timeline = std::make_unique<RealTimeline>(clock, keys, script, display_, screen, nullptr);
  realTimeline_ = timeline.get();
  return timeline;
}

TimeOfDay WebHost::localTimeOfDay() { return boxel::localTimeOfDay(); }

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
