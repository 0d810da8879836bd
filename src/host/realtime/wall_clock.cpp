/*
 * Reads the machine's real-time clock once and converts it to the local hour, minute, second and
 * hundredth.
 */
#include "host/realtime/wall_clock.h"

#include <ctime>

namespace boxel {

TimeOfDay localTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Hundredths are truncated, not rounded: for example, 999,999,999 ns gives 99.
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace boxel
