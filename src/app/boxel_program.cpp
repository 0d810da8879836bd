#include "app/boxel_program.h"

#include "app/title_screen.h"
#include "base/errors.h"
#include "console/text.h"

namespace boxel {

BoxelProgram::BoxelProgram(ProgramServices services, ProgramState& state)
    : services_(services),
      state_(state),
      pattern_{state.pattern, services.random, services.console, services.timer} {}

void BoxelProgram::enterGraphics() {
  // The timer event was set up with no event armed when the services were built.
  hideKeyLabels(services_.console);
  services_.console.enterGraphicsMode();
}

void BoxelProgram::enter(std::string_view rawTail, const TimeOfDay& timeOfDay) {
  showTitleScreen(services_.console, state_.paletteTable, rawTail, titleWait_);
  services_.random.seedRandom(static_cast<double>(secondsSinceMidnight(timeOfDay)));
  startDrawing();
}

void BoxelProgram::startDrawing() {
  state_.delay = kStartingPollsPerFrame;
  newBackground(pattern_);
  newSteps(pattern_);
  newBoxes(pattern_);
  chooseClearInterval();
  state_.timedClear = 1;
}

void BoxelProgram::runUntilEscape() {
  // rearmPoint is owned by this loop: a timed clear anywhere below unwinds to here, so that
  // resuming any number of times neither grows the stack nor leaves work half done.
  for (;;) {
    try {
      rearmPoint();
      while (runPass()) {
      }
      exitPoint();
      return;
    } catch (const ResumeAtRearmPoint&) {
    }
  }
}

bool BoxelProgram::runPass() {
  if (passLimit_ && passesBegun_ >= *passLimit_) throw RunEnded{};
  ++passesBegun_;
  if (observer_ != nullptr) observer_->passBegins(passesBegun_);
  services_.console.frameBegins();

  RandomSource& random = services_.random;
  // Both chances are drawn in every pass, in this order.
  if (floorToInt(static_cast<double>(random.nextRandom()) * 11) == 5) newSteps(pattern_);
  if (floorToInt(static_cast<double>(random.nextRandom()) * 1000) < 15) newBoxes(pattern_);

  if (state_.pendingKey.is(kEscCharacter)) return false;
  if (!state_.pendingKey.empty()) runKeyCommand(state_.pendingKey);

  pollLoop();
  stepBoxes(state_.pattern);
  drawMirroredBoxes(pattern_);
  return true;
}

void BoxelProgram::pollLoop() {
  Console& console = services_.console;
  state_.pollLimit = state_.delay;
  state_.pollCount = 1;
  while (state_.pollCount <= state_.pollLimit) {
    state_.pendingKey = console.pollKey();
    if (!state_.pendingKey.empty()) return;
    const float next = state_.pollCount + 1.0f;
    // From 2^24 on a single no longer counts up: only a key can end this loop.
    if (next == state_.pollCount) console.timeline().pollsStuck();
    state_.pollCount = next;
  }
}

}  // namespace boxel
