#pragma once
// The headless run's clock: virtual time that moves only by polls, key waits and tone waits,
// so that the same options always give the same run.

#include "base/clock.h"
#include "base/key_queue.h"
#include "base/key_record.h"
#include "base/key_script.h"
#include "base/timeline.h"

namespace boxel {

class VirtualTimeline final : public Timeline {
 public:
  // log, if given, records every key that enters the queue.
  VirtualTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script, KeyLog* log = nullptr);

  void attend() override;
  void awaitKey() override;
  void passUntil(Clocks moment) override;
  void pollsStuck() override;

 private:
  void scheduleAttention();

  RunClock& clock_;
  KeyQueue& keys_;
  KeyScript& script_;
  KeyEntry entry_;
};

}  // namespace boxel
