#pragma once
// The wandering boxes: two corner offsets from the centre (155, 103), their steps and the
// drawing colour, and the operations that re-choose, step and draw them four times mirrored.

#include <cstdint>

namespace boxel {

class Console;
class RandomSource;
class TimerEvent;

struct BoxPattern {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int16_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
  std::int16_t colour = 0;
};

inline constexpr std::int16_t kCentreX = 155;
inline constexpr std::int16_t kCentreY = 103;

// What the pattern operations work with. The timer event supplies their check points: a due
// timed clear is carried out there instead of the rest of the operation.
struct PatternServices {
  BoxPattern& boxes;
  RandomSource& random;
  Console& console;
  TimerEvent& timer;
};

void newSteps(PatternServices& services);
void newBoxes(PatternServices& services);
void stepBoxes(BoxPattern& boxes);
void drawMirroredBoxes(PatternServices& services);
void newBackground(PatternServices& services);

}  // namespace boxel
