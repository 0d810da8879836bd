#include "timing/tone_feed.h"

#include <algorithm>

#include "timing/square_wave.h"

namespace boxel {
namespace {

std::uint64_t samplesIn(Clocks clocks) { return clocks * kUnitsPerClock / kUnitsPerSample; }

}  // namespace

void ToneFeed::render(Clocks now, std::int16_t* out, std::size_t count) {
  const std::uint64_t target = sampleAtOrAfter(now > timing_.latency ? now - timing_.latency : 0);
  const std::uint64_t from = mirror_.nextIndex();
  // Behind: silence is skipped, but only silence, so that the next tone starts whole; a tone
  // is cut only beyond the allowance.
  if (from < target && mirror_.silent()) mirror_.skipSilenceTo(target);
  if (mirror_.nextIndex() < target && target - mirror_.nextIndex() > samplesIn(timing_.longestBehind)) {
    mirror_.skipTo(target);
  }
  const std::uint64_t at = mirror_.nextIndex();
  if (at > from) ++skips_;
  if (at > target && (mirror_.silent() || at - target > samplesIn(timing_.largestDrift))) {
    // Ahead of the program clock (the device asks faster than real time, or the program gave
    // up lag): hold with silence.
    ++holds_;
    const std::size_t hold = static_cast<std::size_t>(std::min<std::uint64_t>(at - target, count));
    std::fill(out, out + hold, std::int16_t{0});
    out += hold;
    count -= hold;
  }
  mirror_.render(out, count);
}

}  // namespace boxel
