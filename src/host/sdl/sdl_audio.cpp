#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace boxel {
namespace {

// While the sound device is looked for, the sound libraries behind SDL print their own errors
// to standard error (ALSA prints eight lines on a machine without a sound card). Standard
// error points at /dev/null for that while; the caller says in one line what it means.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0) dup2(quiet, STDERR_FILENO);
    close(quiet);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

extern "C" void fillAudio(void* engine, Uint8* stream, int bytes) {
  static_cast<SdlToneEngine*>(engine)->render(reinterpret_cast<std::int16_t*>(stream),
                                              bytes / static_cast<int>(sizeof(std::int16_t)));
}

// The index of the sample that lies at program clock `clock` or just after it.
std::uint64_t sampleAt(Clocks clock) { return (clock * kUnitsPerClock + kUnitsPerSample - 1) / kUnitsPerSample; }

}  // namespace

SdlToneEngine::SdlToneEngine(ToneCommandRing& commands, const RealPace& pace) : pace_(pace), mirror_(commands) {}

std::unique_ptr<SdlToneEngine> SdlToneEngine::open(ToneCommandRing& commands, const RealPace& pace, std::string* why) {
  std::unique_ptr<SdlToneEngine> engine(new SdlToneEngine(commands, pace));
  const QuietStandardError quiet;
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
  engine->latency_ = kBufferSamples * kClocksPerSecond / kSampleRate + kMargin;
  SDL_PauseAudioDevice(engine->device_, 0);
  return engine;
}

SdlToneEngine::~SdlToneEngine() { close(); }

void SdlToneEngine::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the callback has finished for good
    device_ = 0;
  }
  if (subsystemOpen_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemOpen_ = false;
  }
}

void SdlToneEngine::render(std::int16_t* out, int count) {
  const Clocks paced = pace_.now();
  const std::uint64_t target = sampleAt(paced > latency_ ? paced - latency_ : 0);
  const std::uint64_t at = mirror_.nextIndex();
  const std::uint64_t drift = at > target ? at - target : target - at;
  if (mirror_.silent() || drift * kUnitsPerSample > kLargestDrift * kUnitsPerClock) {
    if (at < target) {
      mirror_.skipTo(target);
    } else if (at > target) {
      // Ahead of the mapping (the device asks faster than real time): hold with silence.
      const int hold = static_cast<int>(std::min<std::uint64_t>(at - target, static_cast<std::uint64_t>(count)));
      std::fill(out, out + hold, std::int16_t{0});
      out += hold;
      count -= hold;
    }
  }
  mirror_.render(out, static_cast<std::size_t>(count));
}

}  // namespace boxel
