#pragma once
// A real run's clock: the same clock as a headless run, kept in step with the machine's
// monotonic clock. The program runs ahead in short stretches and then sleeps until real time
// catches up; the picture is presented and the keyboard read while it sleeps.

#include <chrono>

#include "console/display.h"
#include "base/key_queue.h"
#include "base/key_script.h"
#include "console/screen.h"
#include "base/clock.h"
#include "base/timeline.h"

namespace boxel {

class RealTimeline final : public Timeline {
 public:
  RealTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, Display& display, const Screen& screen);

  void attend() override;
  void awaitKey() override;
  void passUntil(Clocks moment) override;
  void passRealTime() override;
  void pollsStuck() override {}

  // Clocks of real time since the run started.
  Clocks realNow() const;

 private:
  // Reads the keyboard and the script, ends the run on a signal or a closed window, and
  // presents when a display refresh is due. Returns the real time it looked at.
  Clocks serviceHost();
  void scheduleAttention();
  // Sleeps at most until `until` (real clocks), waking for the next refresh and host events.
  void sleepToward(Clocks until);

  RunClock& clock_;
  KeyQueue& keys_;
  KeyScript& script_;
  Display& display_;
  const Screen& screen_;
  std::chrono::steady_clock::time_point start_;
  Clocks refreshPeriod_;
  Clocks nextRefresh_ = 0;
};

}  // namespace boxel
