#pragma once
// The one rounding of reals to integers used throughout Boxel.

#include <cmath>

namespace boxel {

// The integer nearest to x, an exact half going to the even neighbour (110.5 gives 110, 97.5
// gives 98), still as a real: the floating-point unit's default rounding.
inline double roundHalfEven(double x) { return std::nearbyint(x); }

}  // namespace boxel
