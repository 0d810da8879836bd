#pragma once
// The tone engine's state and its step: the queue of tones waiting, the one sounding, and
// whether the engine runs. A plain record owned by one thread: the program's thread appends
// tones and runs the engine's steps on the program clock (ToneEngine); a sound device keeps a
// copy of its own on its thread, fed the program's changes through a lock-free ring
// (ToneMirror), so no queue is ever shared between threads.

#include <array>
#include <cstdint>

namespace boxel {

struct ToneEntry {
  std::uint16_t divisor = 0;  // the generator's divisor: pitch 1193180 / divisor Hz
  std::uint16_t length = 0;   // in tone steps of 2048 clocks
};

inline constexpr int kToneQueueCapacity = 38;
// The divisor of a silent tone (frequency 0): 66 kHz, far above hearing; rendered as silence.
inline constexpr std::uint16_t kSilentDivisor = 18;

struct ToneQueue {
  std::array<ToneEntry, kToneQueueCapacity> entries{};
  int head = 0;                 // index of the oldest waiting entry
  std::uint16_t waiting = 0;    // appended, not yet started
  std::uint16_t remaining = 0;  // steps left of the sounding tone; 0 when none
  bool running = false;         // the step clock and the generator are on
  std::uint64_t steps = 0;      // steps taken since the engine last started
};

// What one engine step asks of the generator.
struct StepOutcome {
  enum Kind { kContinue, kLoad, kStop } kind = kContinue;
  std::uint16_t divisor = 0;  // for kLoad: sounds from this step on
};

// One engine step: counts down the sounding tone and, when it has ended, takes the next waiting
// entry or stops the engine.
StepOutcome engineStep(ToneQueue& queue);

// Appends an entry; false when all entries are taken.
bool appendTone(ToneQueue& queue, ToneEntry entry);

// Marks the engine started: running, step count 0.
void startEngine(ToneQueue& queue);

// Ends the sounding tone and empties the queue.
void clearTones(ToneQueue& queue);

// How many more engine steps, if nothing is appended meanwhile, until at most `maxWaiting`
// entries wait and at most `maxRemaining` steps are left of the sounding tone. 0 when that
// holds now. A stopped engine has nothing waiting or sounding.
std::uint64_t stepsUntil(const ToneQueue& queue, int maxWaiting, int maxRemaining);

}  // namespace boxel
