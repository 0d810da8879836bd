#pragma once
// Recording the keys that entered the key queue with the clocks they entered at, for a script
// (formatKeyScript) that replays them exactly.

#include <cstddef>
#include <vector>

#include "base/clock.h"
#include "base/key.h"
#include "base/key_queue.h"
#include "base/key_script.h"

namespace boxel {

// The keys that entered the queue with their clocks, in memory reserved before the run, so
// that recording never allocates while the program draws. A log that fills up keeps what it
// has and refuses the rest; overflowed() then says so, and the caller must not write the
// record as if it were whole.
class KeyLog {
 public:
  explicit KeyLog(std::size_t capacity) { keys_.reserve(capacity); }

  void add(Clocks moment, Key key) noexcept {
    if (keys_.size() < keys_.capacity())
      keys_.push_back({moment, key});
    else
      overflowed_ = true;
  }
  const std::vector<ScriptedKey>& keys() const { return keys_; }
  std::size_t capacity() const { return keys_.capacity(); }
  bool overflowed() const { return overflowed_; }

 private:
  std::vector<ScriptedKey> keys_;
  bool overflowed_ = false;
};

// Where keys enter the program's key queue: a key that the queue takes (it drops keys when
// full) is logged with the clock it entered at, when there is a log.
class KeyEntry {
 public:
  KeyEntry(KeyQueue& keys, const RunClock& clock, KeyLog* log) : keys_(keys), clock_(clock), log_(log) {}

  bool push(Key key) {
    if (!keys_.push(key)) return false;
    if (log_ != nullptr) log_->add(clock_.now, key);
    return true;
  }

 private:
  KeyQueue& keys_;
  const RunClock& clock_;
  KeyLog* log_;
};

}  // namespace boxel
