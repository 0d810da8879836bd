#include "host/sdl/sdl_tone_device.h"

#include "host/sdl/short_slices.h"

#include <SDL.h>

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

extern "C" void fillAudio(void* device, Uint8* stream, int bytes) {
  static_cast<SdlToneDevice*>(device)->render(reinterpret_cast<std::int16_t*>(stream),
                                              bytes / static_cast<int>(sizeof(std::int16_t)));
}

}  // namespace

// While a tone sounds the device may fall behind by the lag the program keeps after a stall.
SdlToneDevice::SdlToneDevice(ToneCommandRing& commands, const RealPace& pace)
    : pace_(pace),
      feed_(commands, {kLatency, kLargestDrift, kLongestPacedLag + kLargestDrift}) {}

std::unique_ptr<SdlToneDevice> SdlToneDevice::open(ToneCommandRing& commands, const RealPace& pace, std::string* why) {
  std::unique_ptr<SdlToneDevice> device(new SdlToneDevice(commands, pace));
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why != nullptr) *why = SDL_GetError();
    return nullptr;
  }
  device->subsystemOpen_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = fillAudio;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device wants behind the callback.
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device->device_ == 0) {
    if (why != nullptr) *why = SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  SDL_PauseAudioDevice(device->device_, 0);
  return device;
}

SdlToneDevice::~SdlToneDevice() { close(); }

void SdlToneDevice::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the callback has finished for good
    device_ = 0;
  }
  if (subsystemOpen_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemOpen_ = false;
  }
}

void SdlToneDevice::render(std::int16_t* out, int count) {
  if (!threadTuned_) {
    // SDL's thread for the device: it should hand over its next buffer the moment it wakes.
    askForShortTimeSlices();
    threadTuned_ = true;
  }
  feed_.render(pace_.followedNow(), out, static_cast<std::size_t>(count));
}

}  // namespace boxel
