// Lines and boxes at and across every border of the screen: what lies on the screen is drawn,
// nothing else is touched, neither the pixels around the drawing nor the memory beyond the
// first and the last pixel.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "support/console_fixture.h"

namespace boxel {
namespace {

constexpr Attribute kBackground = 3;
constexpr std::int16_t kInk = 9;
constexpr Attribute kGuard = 0xA5;
constexpr int kLastX = kScreenWidth - 1;   // 319
constexpr int kLastY = kScreenHeight - 1;  // 199

// The screen with two rows' worth of guard bytes right in front of it; behind its last pixel
// lie the palette registers, which drawing never changes. A write one row above the screen
// lands in the guard, one row below it in the registers.
struct GuardedScreen {
  alignas(Screen) std::array<Attribute, 2 * kScreenWidth> before;
  Screen screen;
};
static_assert(offsetof(GuardedScreen, screen) == sizeof(GuardedScreen::before));

struct DrawingRig {
  DrawingRig() {
    console.enterGraphicsMode();
    memory.before.fill(kGuard);
    memory.screen.pixels.fill(kBackground);
  }
  GuardedScreen memory;
  KeyQueue keys;
  RunClock clock;
  test::QueueOnlyTimeline timeline{clock};
  NullDisplay display;
  Console console{memory.screen, keys, clock, timeline, display};
};

// The pixels from (x1, y1) to (x2, y2), both corners included.
struct Span {
  int x1, y1, x2, y2;
};

struct Drawing {
  enum class Kind { Line, Box };
  Kind kind;
  std::int16_t x1, y1, x2, y2;
  std::vector<Span> drawn;  // every pixel that must show the ink; all others keep the background
  std::string name;
};

Drawing line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::vector<Span> drawn) {
  return {Drawing::Kind::Line,
          x1,
          y1,
          x2,
          y2,
          std::move(drawn),
          "line (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," +
              std::to_string(y2) + ")"};
}

Drawing box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::vector<Span> drawn) {
  Drawing d = line(x1, y1, x2, y2, std::move(drawn));
  d.kind = Drawing::Kind::Box;
  d.name.replace(0, 4, "box");
  return d;
}

// The n pixels of a diagonal from (x, y) down and to the right.
std::vector<Span> diagonal(int x, int y, int n) {
  std::vector<Span> spans;
  for (int i = 0; i < n; ++i) spans.push_back({x + i, y + i, x + i, y + i});
  return spans;
}

bool inside(const std::vector<Span>& spans, int x, int y) {
  for (const Span& s : spans)
    if (x >= s.x1 && x <= s.x2 && y >= s.y1 && y <= s.y2) return true;
  return false;
}

TEST(ConsoleDrawing, LinesAndBoxesAreClippedAtEveryBorder) {
  const std::vector<Drawing> drawings = {
      // Horizontal lines.
      line(0, 0, kLastX, 0, {{0, 0, kLastX, 0}}),
      line(-5, kLastY, 400, kLastY, {{0, kLastY, kLastX, kLastY}}),
      line(325, 10, -3, 10, {{0, 10, kLastX, 10}}),
      line(310, 100, 320, 100, {{310, 100, kLastX, 100}}),
      line(kLastX, kLastY, 320, kLastY, {{kLastX, kLastY, kLastX, kLastY}}),
      line(320, 100, 330, 100, {}),
      line(-1, 50, 5, 50, {{0, 50, 5, 50}}),
      line(-10, 50, -1, 50, {}),
      line(-10, 0, -1, 0, {}),
      line(0, -1, kLastX, -1, {}),
      line(0, 200, kLastX, 200, {}),
      // Vertical lines.
      line(0, -5, 0, 250, {{0, 0, 0, kLastY}}),
      line(kLastX, 190, kLastX, 200, {{kLastX, 190, kLastX, kLastY}}),
      line(100, -1, 100, 0, {{100, 0, 100, 0}}),
      line(100, 200, 100, 210, {}),
      line(320, 0, 320, kLastY, {}),
      line(-1, 0, -1, kLastY, {}),
      // Slanted lines, clipped pixel by pixel.
      line(-5, -5, 5, 5, diagonal(0, 0, 6)),
      line(315, 195, 325, 205, diagonal(315, 195, 5)),
      line(-3, 194, 3, 200, diagonal(0, 197, 3)),
      line(316, -4, 324, 4, {}),
      // Boxes.
      box(0, 0, kLastX, kLastY,
          {{0, 0, kLastX, 0}, {0, kLastY, kLastX, kLastY}, {0, 0, 0, kLastY}, {kLastX, 0, kLastX, kLastY}}),
      box(-1, -1, 320, 200, {}),
      box(320, 200, -1, -1, {}),
      box(-10, -10, 330, 210, {}),
      box(300, 190, 330, 210, {{300, 190, kLastX, 190}, {300, 190, 300, kLastY}}),
      box(-20, -20, 10, 5, {{0, 5, 10, 5}, {10, 0, 10, 5}}),
      box(-1, 0, 320, kLastY, {{0, 0, kLastX, 0}, {0, kLastY, kLastX, kLastY}}),
      box(0, -1, kLastX, 200, {{0, 0, 0, kLastY}, {kLastX, 0, kLastX, kLastY}}),
  };
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.name);
    auto rig = std::make_unique<DrawingRig>();
    if (d.kind == Drawing::Kind::Line) {
      rig->console.drawLine(d.x1, d.y1, d.x2, d.y2, kInk);
    } else {
      rig->console.drawBox(d.x1, d.y1, d.x2, d.y2, kInk);
    }
    const Screen& screen = rig->memory.screen;
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const Attribute want = inside(d.drawn, x, y) ? Attribute{kInk} : kBackground;
        if (screen.at(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << int{screen.at(x, y)} << ", not " << int{want};
      }
    EXPECT_EQ(wrong, 0);
    for (Attribute a : rig->memory.before) ASSERT_EQ(a, kGuard) << "written above the first row";
    EXPECT_EQ(screen.palette, defaultVgaPalette()) << "written below the last row";
  }
}

}  // namespace
}  // namespace boxel
