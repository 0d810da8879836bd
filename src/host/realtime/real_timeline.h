#pragma once
// A real run's clock: the program clock moves by exactly the rules of a headless run (polls,
// key waits, tone waits), and real time only paces it. The program runs until its clock has
// reached the paced time (RealPace), then presents the picture and sleeps until the next
// display refresh, a scripted key's moment or input, whichever comes first: one wake-up per
// refresh while drawing, none while only a key can change anything.
//
// Keys enter the key queue only where a headless run feeds its script, at the program clock:
// a scripted key at the first look at or after its moment, a typed key at the first look at
// or after the paced time it arrived at. So a typed key enters at a clock that a script can
// name, and a recording of the keys replays the run exactly.

#include <array>

#include "base/clock.h"
#include "base/key_queue.h"
#include "base/key_record.h"
#include "base/key_script.h"
#include "base/timeline.h"
#include "console/display.h"
#include "console/screen.h"
#include "host/realtime/real_pace.h"

namespace boxel {

class RealTimeline final : public Timeline {
 public:
  // log, if given, records every key that enters the queue.
  // realTime: the monotonic clock that paces the run (the machine's; a test's own).
  RealTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, Display& display, const Screen& screen,
               KeyLog* log = nullptr, const MonotonicSource& realTime = steadyClock());

  void attend() override;
  void awaitKey() override;
  void passUntil(Clocks moment) override;
  void pollsStuck() override {}

  const RealPace& pace() const { return pace_; }

  static constexpr Clocks kLongestLag = kLongestPacedLag;

 private:
  // Typed keys between their arrival and the look at which they enter the queue.
  struct Typed {
    Key key;
    Clocks arrival;
  };

  // Runs the program clock's business with real time once it has caught up with the paced
  // time it was running to: presents, sleeps until there is more to do, and sets the next
  // paced time to run to.
  void keepPace();
  // The paced time now, giving up the program's lag beyond kLongestLag.
  Clocks pacedNow();
  // Reads the display's events: typed keys wait with their arrival time, a closed window ends
  // the run.
  void pump();
  void presentIfDue(Clocks paced);
  void sleepUntil(Clocks paced, Clocks until);
  // Moves the scripted and typed keys that are due at the program clock into the queue.
  void admitDueKeys();
  void scheduleAttention();
  Clocks refreshPeriod() const;

  RunClock& clock_;
  KeyQueue& keys_;
  KeyScript& script_;
  Display& display_;
  const Screen& screen_;
  KeyEntry entry_;
  RealPace pace_;
  Clocks runTo_ = 0;        // the paced time the program is running to
  Clocks nextRefresh_ = 0;  // paced time of the next present
  KeyQueue pumped_;
  std::array<Typed, KeyQueue::kCapacity> typed_{};
  std::size_t typedHead_ = 0;
  std::size_t typedCount_ = 0;
};

}  // namespace boxel
