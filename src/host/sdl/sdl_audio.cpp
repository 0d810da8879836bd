#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <mutex>

namespace boxel {
namespace {

constexpr std::uint64_t kUnitsPerStep = kClocksPerToneStep * kUnitsPerClock;

extern "C" void fillAudio(void* engine, Uint8* stream, int bytes) {
  static_cast<SdlToneEngine*>(engine)->render(reinterpret_cast<std::int16_t*>(stream),
                                              bytes / static_cast<int>(sizeof(std::int16_t)));
}

}  // namespace

SdlToneEngine::SdlToneEngine(ToneQueue& queue, Timeline& timeline, SampleRing* recording)
    : queue_(queue), timeline_(timeline), recording_(recording) {}

std::unique_ptr<SdlToneEngine> SdlToneEngine::open(ToneQueue& queue, Timeline& timeline,
                                                   SampleRing* recording, std::string* why) {
  std::unique_ptr<SdlToneEngine> engine(new SdlToneEngine(queue, timeline, recording));
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why != nullptr) *why = SDL_GetError();
    return nullptr;
  }
  engine->subsystemOpen_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = fillAudio;
  wanted.userdata = engine.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device wants behind the callback.
  engine->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (engine->device_ == 0) {
    if (why != nullptr) *why = SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  SDL_PauseAudioDevice(engine->device_, 0);
  return engine;
}

SdlToneEngine::~SdlToneEngine() { close(); }

void SdlToneEngine::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the callback has finished for good
    device_ = 0;
  }
  closed_.store(true, std::memory_order_release);
  if (subsystemOpen_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemOpen_ = false;
  }
}

void SdlToneEngine::awaitStep(std::uint64_t step) {
  while (queue_.running.load(std::memory_order_acquire) &&
         queue_.steps.load(std::memory_order_acquire) < step &&
         !closed_.load(std::memory_order_acquire)) {
    timeline_.passRealTime();
  }
}

// At the start of a buffer: notice a start, or a stop the program made since the last look.
void SdlToneEngine::followQueue() {
  bool running;
  std::uint32_t start;
  {
    std::lock_guard hold(queue_.lock);
    running = queue_.running.load(std::memory_order_relaxed);
    start = queue_.starts.load(std::memory_order_relaxed);
  }
  const std::uint64_t now = wave_.nextPoint();
  if (engineOn_ && (!running || start != engineStart_)) {
    wave_.set(now, 0);
    engineOn_ = false;
  }
  if (!engineOn_ && running) {
    engineOn_ = true;
    engineStart_ = start;
    nextStep_ = now + kUnitsPerStep;
  }
}

void SdlToneEngine::runStepsUntil(std::uint64_t moment) {
  while (engineOn_ && nextStep_ <= moment) {
    StepOutcome outcome{StepOutcome::kStop, 0};
    {
      std::lock_guard hold(queue_.lock);
      // A stop (and perhaps a new start) from the program since this engine began: silence
      // here, and let the next buffer pick up a new start.
      if (queue_.running.load(std::memory_order_relaxed) &&
          queue_.starts.load(std::memory_order_relaxed) == engineStart_) {
        outcome = engineStep(queue_);
      }
    }
    if (outcome.kind == StepOutcome::kLoad) wave_.set(nextStep_, outcome.divisor);
    if (outcome.kind == StepOutcome::kStop) {
      wave_.set(nextStep_, 0);
      engineOn_ = false;
    }
    nextStep_ += kUnitsPerStep;
  }
}

void SdlToneEngine::render(std::int16_t* out, int count) {
  followQueue();
  for (int i = 0; i < count; ++i) {
    runStepsUntil(wave_.nextPoint());
    out[i] = wave_.next();
  }
  if (recording_ != nullptr) recording_->push(out, static_cast<std::size_t>(count));
}

}  // namespace boxel
