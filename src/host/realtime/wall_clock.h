#pragma once
// The machine's local time of day, read once to seed a run that was given no --time-of-day.

#include "base/time_of_day.h"

namespace boxel {

// The local time of day now, to the hundredth (a leap second reads as second 59).
TimeOfDay localTimeOfDay();

}  // namespace boxel
