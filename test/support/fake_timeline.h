#pragma once
// A timeline with no real time behind it, for tests that drive the program's parts by hand: a
// wait moves the clock to the moment waited for, and nothing else happens.

#include "base/clock.h"
#include "base/timeline.h"

namespace boxel::test {

class FakeTimeline : public Timeline {
 public:
  explicit FakeTimeline(RunClock& clock) : clock_(clock) {}
  void attend() override {}
  void awaitKey() override {}
  void passUntil(Clocks moment) override {
    if (clock_.now < moment) clock_.now = moment;
  }
  void pollsStuck() override {}

 protected:
  RunClock& clock_;
};

}  // namespace boxel::test
