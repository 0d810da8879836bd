#include "timing/tone_mirror.h"

#include <algorithm>
#include <limits>

namespace boxel {
namespace {
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kUnitsPerStep = kClocksPerToneStep * kUnitsPerClock;
}  // namespace

void ToneCommandSender::send(const ToneCommand& command) {
  if (inStep_ && ring_.push(command)) return;
  inStep_ = false;
  ++lost_;
}

void ToneCommandSender::appended(Clocks at, ToneEntry entry) {
  lastAppended_ = entry;
  send({ToneCommand::Kind::Append, at, entry});
}

void ToneCommandSender::started(Clocks at) {
  // A start finds the queue holding just the entry appended before it.
  if (!inStep_ && ring_.hasRoom(3)) {
    ring_.push({ToneCommand::Kind::Clear, at, {}});
    ring_.push({ToneCommand::Kind::Append, at, lastAppended_});
    --lost_;  // that entry's append, counted lost a moment ago, goes after all
    inStep_ = true;
  }
  send({ToneCommand::Kind::Start, at, {}});
}

void ToneCommandSender::cleared(Clocks at) {
  // A clear leaves the queue empty: the copy is right again once it gets it.
  if (!inStep_ && ring_.hasRoom(1)) inStep_ = true;
  send({ToneCommand::Kind::Clear, at, {}});
}

void ToneMirror::applyDue() {
  const std::uint64_t point = wave_.nextPoint();
  // A change that comes too late for its moment takes effect at once: on the sample point just
  // reached, where one that falls exactly on it takes effect too.
  const std::uint64_t earliest = wave_.nextIndex() * kUnitsPerSample;
  for (;;) {
    ToneCommand command;
    const bool haveCommand = ring_.peek(command);
    const std::uint64_t commandAt = haveCommand ? command.at * kUnitsPerClock : kNever;
    const std::uint64_t stepAt = queue_.running ? nextStep_ : kNever;
    // A step at the same clock as a change goes first, as the program's engine catches up
    // before it changes the queue.
    if (std::min(commandAt, stepAt) > point) return;
    if (stepAt <= commandAt) {
      step(stepAt, std::max(stepAt, earliest));
      continue;
    }
    ring_.pop();
    const std::uint64_t at = std::max(commandAt, earliest);
    switch (command.kind) {
      case ToneCommand::Kind::Append:
        appendTone(queue_, command.entry);
        // Meant for the step that stopped the engine since (it came later than that step):
        // the program's engine took it there, so this copy takes it now rather than never.
        if (!queue_.running && stoppedAt_ != kNever && commandAt < stoppedAt_) {
          queue_.running = true;
          step(at, at);
        }
        break;
      case ToneCommand::Kind::Start:
        startEngine(queue_);
        stoppedAt_ = kNever;
        // A start makes no sound until its first step, a whole step later: one that comes late
        // but before that step still has it at its own moment.
        nextStep_ = std::max(commandAt + kUnitsPerStep, earliest);
        break;
      case ToneCommand::Kind::Clear:
        clearTones(queue_);
        stoppedAt_ = kNever;
        wave_.set(at, 0);
        break;
    }
  }
}

void ToneMirror::step(std::uint64_t due, std::uint64_t at) {
  const StepOutcome outcome = engineStep(queue_);
  if (outcome.kind == StepOutcome::kLoad) wave_.set(at, outcome.divisor);
  if (outcome.kind == StepOutcome::kStop) {
    wave_.set(at, 0);
    stoppedAt_ = due;
  }
  nextStep_ = at + kUnitsPerStep;
}

void ToneMirror::render(std::int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    applyDue();
    out[i] = wave_.next();
  }
}

void ToneMirror::skipTo(std::uint64_t index) {
  while (wave_.nextIndex() < index) {
    applyDue();
    wave_.next();
  }
}

void ToneMirror::skipSilenceTo(std::uint64_t index) {
  while (wave_.nextIndex() < index) {
    applyDue();
    if (!silent()) return;
    wave_.next();
  }
}

}  // namespace boxel
