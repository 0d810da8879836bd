#pragma once
// Hands samples from the audio thread to a writer thread without locks: one producer, one
// consumer, a fixed buffer reserved once. When the consumer falls too far behind, what does
// not fit is dropped and counted, never waited for: the audio thread must not block.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace boxel {

class SampleRing {
 public:
  // capacity: a power of two.
  explicit SampleRing(std::size_t capacity)
      : buffer_(new std::int16_t[capacity]), mask_(capacity - 1) {}

  // Producer side.
  void push(const std::int16_t* samples, std::size_t count) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t room = mask_ + 1 - (tail - head);
    const std::size_t taken = count < room ? count : room;
    for (std::size_t i = 0; i < taken; ++i) buffer_[(tail + i) & mask_] = samples[i];
    tail_.store(tail + taken, std::memory_order_release);
    if (taken < count) dropped_.fetch_add(count - taken, std::memory_order_relaxed);
  }

  // Consumer side: moves up to `most` samples into `out`, returns how many.
  std::size_t pop(std::int16_t* out, std::size_t most) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t ready = tail - head;
    const std::size_t taken = ready < most ? ready : most;
    for (std::size_t i = 0; i < taken; ++i) out[i] = buffer_[(head + i) & mask_];
    head_.store(head + taken, std::memory_order_release);
    return taken;
  }

  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<std::int16_t[]> buffer_;
  std::size_t mask_;
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace boxel
