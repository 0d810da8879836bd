#pragma once
// The program's flow: the entry, the frame loop with its timed clears, and the key commands.

#include <cstdint>
#include <optional>
#include <string>

#include "app/pass_observer.h"
#include "app/program_state.h"
#include "app/title_screen.h"
#include "base/time_of_day.h"
#include "console/console.h"
#include "pattern/box_pattern.h"
#include "pattern/random_source.h"
#include "timing/timer_event.h"
#include "timing/tones.h"

namespace boxel {

struct ProgramServices {
  Console& console;
  TimerEvent& timer;
  Tones& tones;
  RandomSource& random;
};

class BoxelProgram {
 public:
  BoxelProgram(ProgramServices services, ProgramState& state);

  // Ends the run when pass frames + 1 is about to begin.
  void limitPasses(std::optional<std::uint64_t> frames) { passLimit_ = frames; }
  void observePasses(PassObserver* observer) { observer_ = observer; }

  // The entry up to the graphics screen: the key labels off, the 320 x 200 screen entered.
  void enterGraphics();
  // The rest of the entry: the title, the seed, the first background and boxes, the interval.
  void enter(std::string_view rawTail, const TimeOfDay& timeOfDay);
  // The entry's last part, once the random source is seeded: the starting speed, the first
  // background, steps and boxes, the clear interval, and timed clearing on.
  void startDrawing();
  // From rearmPoint through the frame loop; returns at the exit point after Escape, once the
  // exit point's check point has passed. Timed clears resume at rearmPoint in here.
  void runUntilEscape();

  // One pass of the frame loop; false when it found Escape and the loop is to be left.
  bool runPass();
  // What the key commands and the timed clear do (exposed for tests).
  void runKeyCommand(const KeyText& key);
  void onTimedClear();
  void chooseClearInterval();
  void rearmPoint();
  // The check point where the frame loop has ended on Escape.
  void exitPoint();

  ProgramState& state() { return state_; }
  PatternServices& pattern() { return pattern_; }
  std::uint64_t passesBegun() const { return passesBegun_; }
  // The title screen's wait the entry is in, or has left (Over).
  TitleWait titleWait() const { return titleWait_; }

 private:
  void pollLoop();

  ProgramServices services_;
  ProgramState& state_;
  PatternServices pattern_;
  std::optional<std::uint64_t> passLimit_;
  std::uint64_t passesBegun_ = 0;
  PassObserver* observer_ = nullptr;
  TitleWait titleWait_ = TitleWait::NotYet;
};

}  // namespace boxel
