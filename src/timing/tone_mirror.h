#pragma once
// The tone engine copied onto the sound device's thread. The program's thread runs the engine
// on the program clock; every change it makes to the queue (an entry appended, the engine
// started, the queue cleared) is sent with its clock through a lock-free ring, and the
// device's thread replays those changes into a queue of its own and runs the same engine
// steps at the same clocks. What it renders is therefore, sample for sample, what a recording
// of the run holds, only played a fixed latency behind the program clock.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/clock.h"
#include "timing/square_wave.h"
#include "timing/tone_engine.h"
#include "timing/tone_queue.h"

namespace boxel {

struct ToneCommand {
  enum class Kind : std::uint8_t { Append, Start, Clear };
  Kind kind = Kind::Append;
  Clocks at = 0;
  ToneEntry entry{};
};

// One producer (the program's thread), one consumer (the device's), fixed storage. A full ring
// refuses a command rather than wait: the program never stalls on the device.
class ToneCommandRing {
 public:
  static constexpr std::size_t kCapacity = 256;  // a power of two

  // Producer: true when `count` more commands fit.
  bool hasRoom(std::size_t count) const {
    return tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire) + count <= kCapacity;
  }
  bool push(const ToneCommand& command) {
    if (!hasRoom(1)) return false;
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    commands_[tail % kCapacity] = command;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Consumer: the oldest command, left in the ring; false when there is none.
  bool peek(ToneCommand& command) const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    command = commands_[head % kCapacity];
    return true;
  }
  void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::array<ToneCommand, kCapacity> commands_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

// The program's side: sends the queue's changes. When the ring is full (the device's thread has
// stopped taking them: a hung sound server), the change is lost and the device's copy no longer
// matches; from then on nothing is sent until the program's queue is empty again at a change (a
// start after the engine ran out, or a clear), where the copy is put right with that change: a
// clear, and for a start the one entry it starts with. Until then the device plays out what it
// has. Every lost change is counted, for the run to report.
class ToneCommandSender final : public QueueFollower {
 public:
  explicit ToneCommandSender(ToneCommandRing& ring) : ring_(ring) {}
  void appended(Clocks at, ToneEntry entry) override;
  void started(Clocks at) override;
  void cleared(Clocks at) override;
  // How many changes of the queue the device never got.
  std::uint64_t lost() const { return lost_; }

 private:
  void send(const ToneCommand& command);

  ToneCommandRing& ring_;
  bool inStep_ = true;  // the device's copy has had every change
  ToneEntry lastAppended_{};
  std::uint64_t lost_ = 0;
};

// The device's side: the copied engine and the square wave it drives. Sample n of its output
// lies at program clock n x 1193180 / 48000, as in a recording.
class ToneMirror {
 public:
  explicit ToneMirror(ToneCommandRing& ring) : ring_(ring) {}

  // Renders the next `count` samples.
  void render(std::int16_t* out, std::size_t count);
  // Moves on to sample `index` without output (the changes on the way are still applied).
  void skipTo(std::uint64_t index);
  // The same while nothing sounds: stops early at the first sample that would not be silence.
  void skipSilenceTo(std::uint64_t index);
  // The index of the next sample render() produces.
  std::uint64_t nextIndex() const { return wave_.nextIndex(); }
  // Nothing sounds and nothing is due to: a jump in the output is inaudible now. Not before
  // the trace of the last edge has been played: skipping it would cut a tone's end short.
  bool silent() const { return !queue_.running && wave_.settled(); }

 private:
  // Applies, in clock order, the commands and engine steps up to the next sample point.
  void applyDue();
  // One engine step due at fine moment `due`, taking effect at `at` (later when it comes late).
  void step(std::uint64_t due, std::uint64_t at);

  ToneCommandRing& ring_;
  ToneQueue queue_;
  SquareWave wave_;
  std::uint64_t nextStep_ = 0;  // fine moment of the next engine step while running
  // Fine moment the step that last stopped the engine was due at, until the next start or clear.
  std::uint64_t stoppedAt_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace boxel
