#pragma once
// Recording the keys that entered the key queue, and writing them back as an input script
// ("TIME:KEY" entries, one a line) that replays them at exactly the clocks they entered.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/key.h"
#include "base/key_queue.h"
#include "base/key_script.h"

namespace boxel {

// The shortest decimal number of seconds TIME with floor(TIME x 1193180) == clock, for every
// 64-bit clock: the whole seconds, then at most seven digits after the point (a clock is
// 1/1193180 s, wider than 10^-7 s, so seven always find a number inside it).
std::string formatMoment(Clocks clock);

// The script's name for a key: the character itself when printable (other than ',' and ':'),
// a name (Esc, Enter, Space, F1, Up, Break ...) where the script has one, otherwise CharN or
// ExtN with the character code or scan code N in decimal (Ctrl+A is Char1, Shift+F1 Ext84).
std::string keyScriptName(Key key);
// The key of a CharN or ExtN name (N from 0 to 255, case-insensitive prefix), or nullopt.
std::optional<Key> keyOfCodeName(std::string_view name);

// The whole script: one "TIME:KEY" line per key, in order.
std::string formatKeyScript(const std::vector<ScriptedKey>& keys);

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
