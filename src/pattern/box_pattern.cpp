/*
 * Chooses, moves and draws two box corners held as offsets from the screen centre, each drawn as
 * four mirrored boxes, and recolours the background. Every operation taking PatternServices calls
 * the timer check point before its random draws, and all share one generator, so call order fixes
 * every value.
 */
#include "pattern/box_pattern.h"

#include "console/console.h"
#include "pattern/random_source.h"
#include "timing/timer_event.h"

namespace boxel {
namespace {

// Random values are multiplied in double precision, where the product is exact, before the
// floor or rounding: single precision gives other results at the boundaries.
std::int16_t randomStep(RandomSource& random) {
  // The product lies in [0, 3), so less 1 it floors to -1, 0 or 1; a random of 0.5 gives 1.5 - 1 =
  // 0.5, floor 0.
  return roundToInt(floorToInt(static_cast<double>(random.nextRandom()) * 3 - 1));
}

// Yields 1 to 62: the largest random, 1 - 2^-24, gives 61.99999..., which rounds to 62.
std::int16_t randomLevel(RandomSource& random) { return roundToInt(static_cast<double>(random.nextRandom()) * 61 + 1); }

// Offsets wrap to 0 on reaching the limit in either direction: 149 + 1 gives 0, and -98 - 1 gives
// 0.
std::int16_t wrapStep(std::int16_t offset, std::int16_t step, int limit) {
  // C++ division truncates, so the remainder keeps the dividend's sign: -150 rem 150 = 0.
  return static_cast<std::int16_t>((offset + step) % limit);
}

}  // namespace

void newSteps(PatternServices& s) {
  s.timer.checkEvents();
  BoxPattern& b = s.boxes;
  b.dx1 = randomStep(s.random);
  b.dx2 = randomStep(s.random);
  b.dy1 = randomStep(s.random);
  b.dy2 = randomStep(s.random);
  b.colour = roundToInt(static_cast<double>(s.random.nextRandom()) * 221);
}

void newBoxes(PatternServices& s) {
  s.timer.checkEvents();
  BoxPattern& b = s.boxes;
  b.x1 = roundToInt(static_cast<double>(s.random.nextRandom()) * 100 + 1);
  b.x2 = roundToInt(static_cast<double>(s.random.nextRandom()) * 100 + 1);
  b.y1 = roundToInt(static_cast<double>(s.random.nextRandom()) * b.x1);
  b.y2 = roundToInt(static_cast<double>(s.random.nextRandom()) * b.x2);
  // Stored negated; drawMirroredBoxes draws with them and stores them negated back.
  b.y1 = static_cast<std::int16_t>(-b.y1);
  b.y2 = static_cast<std::int16_t>(-b.y2);
  drawMirroredBoxes(s);
}

void stepBoxes(BoxPattern& b) {
  b.x1 = wrapStep(b.x1, b.dx1, 150);
  b.y1 = wrapStep(b.y1, b.dy1, 99);
  b.x2 = wrapStep(b.x2, b.dx2, 150);
  b.y2 = wrapStep(b.y2, b.dy2, 99);
  // Negated as in newBoxes, so a following drawMirroredBoxes restores the sign.
  b.y1 = static_cast<std::int16_t>(-b.y1);
  b.y2 = static_cast<std::int16_t>(-b.y2);
}

void drawMirroredBoxes(PatternServices& s) {
  s.timer.checkEvents();
  BoxPattern& b = s.boxes;
  // Incremented through unsigned, so 32767 wraps to -32768.
  b.colour = static_cast<std::int16_t>(static_cast<std::uint16_t>(b.colour) + 1u);
  const int X1 = b.x1, Y1 = b.y1, X2 = b.x2, Y2 = b.y2;
  auto box = [&](int ax, int ay, int bx, int by) {
    s.console.drawBox(static_cast<std::int16_t>(kCentreX + ax), static_cast<std::int16_t>(kCentreY + ay),
                      static_cast<std::int16_t>(kCentreX + bx), static_cast<std::int16_t>(kCentreY + by), b.colour);
  };
  // Reflects the box across each axis through the centre: x1 = 10, y1 = -5 gives the first corners
  // (165, 98), (145, 98), (145, 108) and (165, 108).
  box(X1, Y1, X2, Y2);
  box(-X1, Y1, -X2, Y2);
  box(-X1, -Y1, -X2, -Y2);
  box(X1, -Y1, X2, -Y2);
  // The y offsets leave negated: they now measure upward from the centre.
  b.y1 = static_cast<std::int16_t>(-Y1);
  b.y2 = static_cast<std::int16_t>(-Y2);
}

void newBackground(PatternServices& s) {
  s.timer.checkEvents();
  const std::int32_t blue = randomLevel(s.random);
  const std::int32_t red = randomLevel(s.random);
  const std::int32_t green = randomLevel(s.random);
  // Levels are drawn blue, red, green but packed blue, green, red; each level of 1 to 62 fits its
  // byte.
  s.console.setPaletteEntry(0, static_cast<ColourValue>(blue * 65536 + green * 256 + red));
  s.console.clearScreen();
}

}  // namespace boxel
