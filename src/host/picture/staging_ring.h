#pragma once
// The bookkeeping of a small staging buffer that another process reads from after us, as the X
// server reads the changed rectangles of a present from a shared-memory segment: each present
// claims one run of pixels, packs its rectangles into it and hands it over, tagged with the
// number of the last request that reads it. Requests are carried out in the order they are
// sent, so the reader having carried out request n frees every run tagged n or earlier. A run
// is claimed only where no run handed over and not yet read lies: a rectangle the reader has
// not copied yet is never written over. Nothing here allocates after construction.
//
// Runs are placed one after the other and start again at the front when the end is reached;
// the reader is asked to say when it is done (markWanted) only now and then, so that it sends
// a few answers per pass over the buffer rather than one per present.

#include <array>
#include <cstddef>
#include <cstdint>

namespace boxel {

class StagingRing {
 public:
  // Room for `capacity` pixels.
  explicit StagingRing(std::size_t capacity) : capacity_(capacity), quarter_(capacity >= 4 ? capacity / 4 : 1) {}

  std::size_t capacity() const { return capacity_; }
  // Where a run of `pixels` may be written, as an offset from the buffer's start, or kNone when
  // the reader still holds too much of the buffer (or `pixels` is more than a quarter of it).
  // The run is the claimed one until the next claim or handOver.
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t claim(std::size_t pixels);
  // Whether the run claimed must carry a request for the reader's answer (see above): true when
  // it starts a new quarter of the buffer or the record of runs is half full.
  bool markWanted() const;
  // The claimed run is sent; `tag` numbers the last request that reads it, and `marked` says
  // whether that request asks the reader to answer.
  void handOver(std::uint16_t tag, bool marked);
  // The reader has carried out every request up to and including `tag` (request numbers run
  // modulo 2^16; those in flight are far fewer than 2^15 apart).
  void readUpTo(std::uint16_t tag);
  // Runs handed over and not yet known to be read.
  int inFlight() const { return count_; }

 private:
  struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint16_t tag = 0;
  };
  static constexpr int kRuns = 64;
  const Run& oldest() const { return runs_[static_cast<std::size_t>(first_)]; }
  const Run& newest() const { return runs_[static_cast<std::size_t>((first_ + count_ - 1) % kRuns)]; }

  std::size_t capacity_;
  std::size_t quarter_;
  std::size_t head_ = 0;  // where the last run handed over ended
  std::array<Run, kRuns> runs_{};
  int first_ = 0;
  int count_ = 0;
  Run claimed_{};
  bool hasClaim_ = false;
  std::size_t lastMarkQuarter_ = ~std::size_t{0};  // the quarter of the buffer whose run last asked
};

}  // namespace boxel
