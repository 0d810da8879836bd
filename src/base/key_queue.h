#pragma once
// The keyboard queue: first in, first out, fixed capacity. Keys typed while it is full are
// dropped, as a PC's keyboard buffer drops them, so a flood of keys cannot grow memory.

#include <array>
#include <cstddef>

#include "base/key.h"

namespace boxel {

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 64;

  // Appends a key; returns false (and drops it) when the queue is full.
  bool push(Key key) {
    if (count_ == kCapacity) return false;
    keys_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
  }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // Removes and returns the oldest key. Only valid when not empty.
  Key pop() {
    Key key = keys_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return key;
  }
  void clear() { head_ = count_ = 0; }

 private:
  std::array<Key, kCapacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace boxel
