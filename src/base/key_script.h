#pragma once
// Keys typed by the program's own input script: each enters the key queue at its moment.

#include <cstddef>
#include <vector>

#include "base/clock.h"
#include "base/key.h"

namespace boxel {

struct ScriptedKey {
  Clocks moment = 0;  // floor(TIME x 1193180)
  Key key;
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// The script in order of moment, with a read position. Built once before the run starts.
class KeyScript {
 public:
  KeyScript() = default;
  explicit KeyScript(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}

  bool exhausted() const { return next_ >= keys_.size(); }
  // The moment of the next key to come; only valid when not exhausted.
  Clocks nextMoment() const { return keys_[next_].moment; }
  // Moves every key whose moment is `now` or earlier into the queue.
  template <class Queue>
  void feedUpTo(Clocks now, Queue& queue) {
    while (next_ < keys_.size() && keys_[next_].moment <= now) queue.push(keys_[next_++].key);
  }
  const std::vector<ScriptedKey>& keys() const { return keys_; }

 private:
  std::vector<ScriptedKey> keys_;
  std::size_t next_ = 0;
};

}  // namespace boxel
