#pragma once
// The sound device: SDL's audio callback plays a copy of the program's tone engine (a ToneFeed
// fed by the program's queue changes) a fixed latency behind the program clock, which it reads
// from the run's RealPace.

#include <cstdint>
#include <memory>
#include <string>

#include "host/realtime/real_pace.h"
#include "host/sdl/sdl_module.h"
#include "timing/tone_feed.h"
#include "timing/tone_mirror.h"

namespace boxel {

class SdlToneDevice final : public ToneDevice {
 public:
  // 2 ms: the callback's share of the latency. A whole number of milliseconds, so that SDL's
  // disk driver (the tests' and the latency benchmark's device), which sleeps whole
  // milliseconds between buffers, runs at the pace of real time; at 128 samples (2.67 ms) it
  // slept 2 ms and ran a quarter fast, and the feed had to leave gaps.
  static constexpr int kBufferSamples = 96;
  // How far behind the paced time the callback plays, beyond one buffer: the program's thread
  // hands a change over this long before the device needs it. Half a millisecond: a tone
  // sounds only from the engine step after the change that starts it, a whole step (1.7 ms)
  // later, and the device's copy keeps that step on its moment for a change late by less.
  static constexpr Clocks kMargin = kClocksPerSecond / 2000;
  static constexpr Clocks kLatency = kBufferSamples * kClocksPerSecond / kSampleRate + kMargin;
  static constexpr Clocks kLargestDrift = kClocksPerSecond / 50;

  // Opens the default output device (48000 Hz, mono, 16-bit) and starts it. Returns nullptr,
  // with the reason in *why, when no device can be opened.
  static std::unique_ptr<SdlToneDevice> open(ToneCommandRing& commands, const RealPace& pace, std::string* why);
  ~SdlToneDevice() override;
  SdlToneDevice(const SdlToneDevice&) = delete;
  SdlToneDevice& operator=(const SdlToneDevice&) = delete;

  // Stops the callback and closes the device.
  void close() override;

  // The callback's work: fills `out` with the next `count` samples.
  void render(std::int16_t* out, int count);

 private:
  SdlToneDevice(ToneCommandRing& commands, const RealPace& pace);

  const RealPace& pace_;
  std::uint32_t device_ = 0;
  bool subsystemOpen_ = false;
  // Owned by the audio thread.
  ToneFeed feed_;
  bool threadTuned_ = false;
};

}  // namespace boxel
