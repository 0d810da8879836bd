#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/errors.h"

namespace boxel {

Console::Console(Screen& screen, KeyQueue& keys, RunClock& clock, Timeline& timeline, Display& display,
                 TextCursor startCursor)
    : screen_(screen),
      keys_(keys),
      clock_(clock),
      timeline_(timeline),
      display_(display),
      damage_(display.damageRecord()),
      cursor_(startCursor) {}

void Console::enterGraphicsMode() {
  // The screen is the graphics one before the display is asked for it: a run that ends while the
  // display is still being opened (a stop signal then) leaves its screenshot of that screen.
  screen_.pixels.fill(0);
  screen_.palette = defaultVgaPalette();
  screen_.mode = ScreenMode::Graphics;
  display_.enterGraphics();
  // The text cursor keeps its row and column: the first text lands where the terminal's cursor stood.
  cursor_.textAttribute = 15;
  markAllChanged();
}

void Console::leaveGraphicsMode() {
  screen_.mode = ScreenMode::Text40;
  display_.leaveGraphics();
  markAllChanged();
}

void Console::restoreDisplay() {
  display_.restore();
  screen_.mode = ScreenMode::StartText;
  markAllChanged();
}

void Console::clearScreen() {
  // On the text screen there is nothing kept to clear: it shows blank cells only.
  if (screen_.mode == ScreenMode::Graphics) screen_.pixels.fill(0);
  cursor_.row = 1;
  cursor_.column = 1;
  markAllChanged();
}

void Console::setPaletteEntry(std::int16_t attribute, ColourValue colour) {
  if (!isValidColourValue(colour))
    illegalFunctionCall("setPaletteEntry", "invalid colour value " + std::to_string(colour));
  screen_.palette[static_cast<std::uint16_t>(attribute) & 0xFF] = levelsOf(colour);
  markAllChanged();
}

void Console::loadPalette(std::span<const ColourValue> table, int first) {
  if (first < 0 || table.size() < static_cast<std::size_t>(first) + 256)
    illegalFunctionCall("loadPalette", "fewer than 256 entries from index " + std::to_string(first));
  // Every entry is checked before any register changes.
  for (int k = 0; k < 256; ++k) {
    ColourValue colour = table[static_cast<std::size_t>(first + k)];
    if (!isValidColourValue(colour))
      illegalFunctionCall("loadPalette",
                          "invalid colour value " + std::to_string(colour) + " at index " + std::to_string(first + k));
  }
  for (int k = 255; k >= 0; --k)
    screen_.palette[static_cast<std::size_t>(k)] = levelsOf(table[static_cast<std::size_t>(first + k)]);
  markAllChanged();
}

void Console::horizontalLine(int x1, int x2, int y, Attribute attribute) {
  if (y < 0 || y >= kScreenHeight) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  if (x1 > x2) return;
  std::fill_n(&screen_.at(x1, y), x2 - x1 + 1, attribute);
  markChanged(PixelRect::corners(x1, y, x2 + 1, y + 1));
}

void Console::verticalLine(int x, int y1, int y2, Attribute attribute) {
  if (x < 0 || x >= kScreenWidth) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, kScreenHeight - 1);
  if (y1 > y2) return;
  for (int y = y1; y <= y2; ++y) screen_.at(x, y) = attribute;
  markChanged(PixelRect::corners(x, y1, x + 1, y2 + 1));
}

void Console::drawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  const Attribute attribute = attributeOfColour(colour);
  if (x1 == x2) {
    verticalLine(x1, y1, y2, attribute);
  } else if (y1 == y2) {
    horizontalLine(x1, x2, y1, attribute);
  } else {
    // Slanted lines are never drawn by the program; a plain Bresenham walk, clipped per pixel.
    int x = x1, y = y1;
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    // Every pixel drawn lies in the line's bounding box, clipped to the screen.
    markChanged(PixelRect::corners(std::max<int>(std::min(x1, x2), 0), std::max<int>(std::min(y1, y2), 0),
                                   std::min(std::max<int>(x1, x2) + 1, kScreenWidth),
                                   std::min(std::max<int>(y1, y2) + 1, kScreenHeight)));
    for (;;) {
      if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) screen_.at(x, y) = attribute;
      if (x == x2 && y == y2) break;
      const int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x += sx;
      }
      if (twice <= dx) {
        error += dx;
        y += sy;
      }
    }
  }
}

void Console::drawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  const Attribute attribute = attributeOfColour(colour);
  // The four edges in the order the display adapter draws them, each clipped on its own.
  horizontalLine(x1, x2, y2, attribute);
  horizontalLine(x1, x2, y1, attribute);
  verticalLine(x2, y1, y2, attribute);
  verticalLine(x1, y1, y2, attribute);
}

KeyText Console::waitKey() {
  for (;;) {
    if (clock_.now >= clock_.attentionAt) timeline_.attend();
    while (!keys_.empty()) {
      Key key = keys_.pop();
      if (key.kind == Key::Kind::Character) return KeyText::of(key);
    }
    timeline_.awaitKey();
  }
}

}  // namespace boxel
