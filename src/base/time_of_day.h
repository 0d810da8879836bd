#pragma once
// A local time of day to the hundredth of a second: what the random source is seeded from.

namespace boxel {

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

}  // namespace boxel
