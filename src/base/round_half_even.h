#pragma once
// Rounding to the nearest integer with halves to even, the default rounding of the FPU that
// the program's conversions of reals to integers follow.

#include <cmath>

namespace boxel {

// nearbyint rounds this way in the default rounding mode, which the program never changes.
inline double roundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace boxel
