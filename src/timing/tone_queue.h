#pragma once
// The tone engine's state and its step. The program's thread appends tones; the engine step
// (on the audio thread, or computed from the program clock when there is no sound device)
// takes them. The two exclude each other through the queue's lock; the counters a waiting
// caller watches are atomic so that it may read them without the lock.

#include <array>
#include <atomic>
#include <cstdint>

namespace boxel {

// A short lock for the few instructions of an append or an engine step. The audio thread must
// never sleep on it, and neither side holds it for longer than those few instructions.
class SpinLock {
 public:
  void lock() noexcept {
    while (flag_.test_and_set(std::memory_order_acquire)) {
      while (flag_.test(std::memory_order_relaxed)) {
      }
    }
  }
  void unlock() noexcept { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_;
};

struct ToneEntry {
  std::uint16_t divisor = 0;  // the generator's divisor: pitch 1193180 / divisor Hz
  std::uint16_t length = 0;   // in tone steps of 2048 clocks
};

inline constexpr int kToneQueueCapacity = 38;
// The divisor of a silent tone (frequency 0): 66 kHz, far above hearing; rendered as silence.
inline constexpr std::uint16_t kSilentDivisor = 18;

struct ToneQueue {
  SpinLock lock;
  std::array<ToneEntry, kToneQueueCapacity> entries{};
  int head = 0;                             // index of the oldest waiting entry
  std::atomic<std::uint16_t> waiting{0};    // appended, not yet started
  std::atomic<std::uint16_t> remaining{0};  // steps left of the sounding tone; 0 when none
  std::atomic<bool> running{false};         // the step clock and the generator are on
  // Steps taken since the engine last started; a waiting caller counts towards a step.
  std::atomic<std::uint64_t> steps{0};
  // Counts engine starts, so that an engine on another thread notices a stop and restart
  // that happened between two of its looks.
  std::atomic<std::uint32_t> starts{0};
};

// What one engine step asks of the generator.
struct StepOutcome {
  enum Kind { kContinue, kLoad, kStop } kind = kContinue;
  std::uint16_t divisor = 0;  // for kLoad: sounds from this step on
};

// One engine step, with the lock held: counts down the sounding tone and, when it has ended,
// takes the next waiting entry or stops the engine.
StepOutcome engineStep(ToneQueue& queue);

// Appends an entry with the lock held; false when all entries are taken.
bool appendTone(ToneQueue& queue, ToneEntry entry);

// Marks the engine started (lock held): running, step count 0, a new start number.
void startEngine(ToneQueue& queue);

// Ends the sounding tone and empties the queue (lock held).
void clearTones(ToneQueue& queue);

// How many more engine steps, if nothing is appended meanwhile, until at most `maxWaiting`
// entries wait and at most `maxRemaining` steps are left of the sounding tone (lock held).
// 0 when that holds now. A stopped engine has nothing waiting or sounding.
std::uint64_t stepsUntil(const ToneQueue& queue, int maxWaiting, int maxRemaining);

}  // namespace boxel
