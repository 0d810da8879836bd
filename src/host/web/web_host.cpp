#include "host/web/web_host.h"

#include <emscripten.h>

#include "host/png_file.h"
#include "host/real_timeline.h"
#include "host/tone_player.h"
#include "host/wall_clock.h"
#include "timing/clock_tone_engine.h"
#include "timing/tone_generator.h"
#include "timing/tone_queue.h"
#include "timing/virtual_timeline.h"

namespace boxel {

class WebTones;

namespace {

// The sound plays this far behind the program clock (85 ms): the program runs up to a display
// refresh ahead of real time, and the page's audio callback comes when the page's thread is
// free, so the two meet with some tens of milliseconds of play. The callback asks for a
// quarter of it at a time.
constexpr std::uint32_t kLatencySamples = 4096;
constexpr std::size_t kCallbackSamples = kLatencySamples / 4;

// The tones the page's audio callback pulls from, while a real run with sound is on.
WebTones* activeTones = nullptr;
std::int16_t callbackSamples[kCallbackSamples];

EM_JS(void, pageWantSound, (int wanted), { BoxelPage.wantSound(wanted !== 0); });
EM_JS(void, pageOfferScreenshot, (const std::uint8_t* bytes, int length), { BoxelPage.offerScreenshot(bytes, length); });

}  // namespace

// The tones: the engine steps on the program clock, as in every run; with sound, the page's
// audio callback plays what the generator does a fixed latency behind.
class WebTones final : public Tones {
 public:
  WebTones(RunClock& clock, Timeline& timeline, bool sound)
      : player_(sound ? std::make_unique<TonePlayer>(clock, kLatencySamples) : nullptr),
        engine_(queue_, clock, timeline, player_.get()),
        generator_(queue_, engine_) {
    if (sound) activeTones = this;
    pageWantSound(sound ? 1 : 0);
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
  }

  // The audio callback's samples. The engine's steps are taken whenever the program looks at
  // the queue; here they are also brought up to the program clock, so that the player hears
  // of a tone's start and end in time even while the program is not playing tones.
  void render(std::int16_t* out, std::size_t count) {
    engine_.catchUp();
    player_->render(out, count);
  }
  const TonePlayer& player() const { return *player_; }

 private:
  ToneQueue queue_;
  std::unique_ptr<TonePlayer> player_;
  ClockToneEngine engine_;
  ToneGenerator generator_;
  bool finished_ = false;
};

WebHost::WebHost(const Options& options)
    : options_(options), display_(options.headless, options.showFps) {}

WebHost::~WebHost() = default;

std::unique_ptr<Timeline> WebHost::makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                                const Screen& screen) {
  if (options_.headless) return std::make_unique<VirtualTimeline>(clock, keys, script);
  return std::make_unique<RealTimeline>(clock, keys, script, display_, screen);
}

TimeOfDay WebHost::localTimeOfDay() { return boxel::localTimeOfDay(); }

Tones& WebHost::tones(RunClock& clock, Timeline& timeline) {
  if (!tones_) tones_ = std::make_unique<WebTones>(clock, timeline, !options_.headless && !options_.mute);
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
  return boxel::activeTones == nullptr ? -1 : static_cast<int>(boxel::activeTones->player().skips());
}
EMSCRIPTEN_KEEPALIVE int boxel_sound_waits() {
  return boxel::activeTones == nullptr ? -1 : static_cast<int>(boxel::activeTones->player().waits());
}

}  // extern "C"
