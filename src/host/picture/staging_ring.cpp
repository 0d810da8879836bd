#include "host/picture/staging_ring.h"

namespace boxel {

std::size_t StagingRing::claim(std::size_t pixels) {
  hasClaim_ = false;
  if (pixels == 0 || pixels > quarter_ || count_ == kRuns) return kNone;
  std::size_t start = kNone;
  if (count_ == 0) {
    start = head_ + pixels <= capacity_ ? head_ : 0;
  } else {
    const std::size_t tail = oldest().start;
    const std::size_t head = newest().end;
    if (newest().start >= tail) {
      // Held: tail to head. Free: head to the end, then the front up to tail.
      if (head + pixels <= capacity_) {
        start = head;
      } else if (pixels <= tail) {
        start = 0;
      }
    } else if (head + pixels <= tail) {
      // Held: tail to the end and the front up to head; free between them.
      start = head;
    }
  }
  if (start == kNone) return kNone;
  claimed_ = {start, start + pixels, 0};
  hasClaim_ = true;
  return start;
}

bool StagingRing::markWanted() const {
  return hasClaim_ && (claimed_.start / quarter_ != lastMarkQuarter_ || count_ >= kRuns / 2);
}

void StagingRing::handOver(std::uint16_t tag, bool marked) {
  if (!hasClaim_) return;
  if (marked) lastMarkQuarter_ = claimed_.start / quarter_;
  claimed_.tag = tag;
  runs_[static_cast<std::size_t>((first_ + count_) % kRuns)] = claimed_;
  ++count_;
  head_ = claimed_.end;
  hasClaim_ = false;
}

void StagingRing::readUpTo(std::uint16_t tag) {
  while (count_ > 0 && static_cast<std::uint16_t>(tag - oldest().tag) < 0x8000) {
    first_ = (first_ + 1) % kRuns;
    --count_;
  }
}

}  // namespace boxel
