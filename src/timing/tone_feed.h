#pragma once
// What a sound device's callback plays, on the device's thread: the engine's copy (ToneMirror)
// held a fixed latency behind the program clock. The callback says where the program clock
// stands as it asks (the paced time of a real run); the sample it gets first is the one of that
// clock less the latency. While nothing sounds the feed keeps to that, skipping silence (never
// into a tone, which starts whole) or holding with silence; while a tone sounds it plays on
// unbroken, and puts a difference right only beyond the allowance for its direction: a drift
// of the device's rate ahead, or, behind, the lag the program may keep after a stall on top of
// that drift (the rest of the tone then plays whole, and the feed catches up in the silences
// after it).
//
// Pure arithmetic on clocks and samples: the desktop's SDL device and the page's Web Audio
// callback share it.

#include <cstddef>
#include <cstdint>

#include "base/clock.h"
#include "timing/tone_mirror.h"

namespace boxel {

struct FeedTiming {
  Clocks latency = 0;        // how far behind the program clock the samples are handed over
  Clocks largestDrift = 0;   // while sounding: the most the feed may run ahead
  Clocks longestBehind = 0;  // while sounding: the most it may fall behind
};

class ToneFeed {
 public:
  ToneFeed(ToneCommandRing& ring, FeedTiming timing) : mirror_(ring), timing_(timing) {}

  // Fills `out` with the next `count` samples; `now` is the program clock the device is at.
  void render(Clocks now, std::int16_t* out, std::size_t count);

  // The index of the next sample the engine's copy renders (sample i lies at clock
  // i x 1193180 / 48000).
  std::uint64_t nextSample() const { return mirror_.nextIndex(); }
  // How often the feed skipped ahead, or held back with silence, to keep its latency.
  std::uint64_t skips() const { return skips_; }
  std::uint64_t holds() const { return holds_; }

 private:
  ToneMirror mirror_;
  FeedTiming timing_;
  std::uint64_t skips_ = 0;
  std::uint64_t holds_ = 0;
};

}  // namespace boxel
