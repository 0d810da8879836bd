#pragma once
// The periodic timer event: armed in whole seconds, counted down in Ticks, delivered only at
// the program's check points. Ticks are counted from the run's clock whenever the event is
// looked at (tick n falls on clock 65536 x n), so no timer thread is needed.

#include <cstdint>

#include "base/clock.h"

namespace boxel {

class TimerEvent {
 public:
  enum class State : std::uint8_t { Off, On, Held };
  // A handler runs at a check point; it returns or resumes at a named point by throwing.
  using Handler = void (*)(void* context);

  explicit TimerEvent(const RunClock& clock) : clock_(clock) {}

  // Ticks in an interval of s seconds: 18.2 per second, odd fifths rounded to the nearest Tick.
  static constexpr std::uint32_t ticksFor(std::int32_t seconds) {
    return 18u * static_cast<std::uint32_t>(seconds) + static_cast<std::uint32_t>(seconds + 2) / 5u;
  }

  // 1 to 86400 seconds, else "Illegal function call" and nothing changes.
  void arm(std::int32_t seconds, Handler handler, void* context);
  void on();
  void off();
  // The check point: delivers the event when it is due, on, and has a handler.
  void checkEvents();
  // The program has begun to end: nothing is delivered from now on.
  void stopDelivery() { delivering_ = false; }

  State state() const { return state_; }
  bool pending() {
    countTicks();
    return pending_;
  }
  std::uint32_t countdown() {
    countTicks();
    return countdown_;
  }
  std::uint32_t interval() const { return interval_; }

 private:
  // Applies the Ticks that have fallen since the event was last looked at.
  void countTicks();

  const RunClock& clock_;
  Handler handler_ = nullptr;
  void* context_ = nullptr;
  std::uint32_t interval_ = 0;
  std::uint32_t countdown_ = 0;
  Clocks ticksSeen_ = 0;  // the number of the last Tick already applied
  State state_ = State::Off;
  bool pending_ = false;
  bool delivering_ = true;
};

}  // namespace boxel
