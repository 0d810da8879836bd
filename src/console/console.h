#pragma once
// The console: the indexed 320 x 200 screen with its palette registers, lines and box
// outlines, clearing, the display modes and the two ways of reading a key.

#include <cstdint>
#include <span>

#include "base/clock.h"
#include "base/key.h"
#include "base/key_queue.h"
#include "base/timeline.h"
#include "console/damage.h"
#include "console/display.h"
#include "console/screen.h"
#include "console/text_cursor.h"

namespace boxel {

// True when each level is 63 or less and the top byte is zero.
constexpr bool isValidColourValue(ColourValue colour) { return (colour & 0xFFC0C0C0u) == 0; }
constexpr Rgb6 levelsOf(ColourValue colour) {
  return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
          static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}
// The attribute a drawing colour draws in: its low 8 bits, except -1, which draws in 15.
constexpr Attribute attributeOfColour(std::int16_t colour) {
  return colour == -1 ? Attribute{15} : static_cast<Attribute>(static_cast<std::uint16_t>(colour) & 0xFF);
}

class Console {
 public:
  // startCursor: where the text cursor stands at start (from the terminal, or row 1, column 1).
  Console(Screen& screen, KeyQueue& keys, RunClock& clock, Timeline& timeline, Display& display,
          TextCursor startCursor = {});

  void enterGraphicsMode();
  void leaveGraphicsMode();
  void restoreDisplay();
  void clearScreen();

  void setPaletteEntry(std::int16_t attribute, ColourValue colour);
  void loadPalette(std::span<const ColourValue> table, int first);

  void drawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
  void drawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);

  // Takes the oldest key without waiting: empty, one character, or NUL and a scan code.
  // Every poll costs the clock its poll cost.
  KeyText pollKey() {
    if (clock_.now >= clock_.attentionAt) timeline_.attend();
    KeyText key = takeKey();
    clock_.now += clock_.pollCost;
    return key;
  }
  // Waits for the first character key; extended and break keys on the way are discarded.
  KeyText waitKey();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  TextCursor& cursor() { return cursor_; }
  KeyQueue& keys() { return keys_; }
  RunClock& clock() { return clock_; }
  Timeline& timeline() { return timeline_; }
  // Tells the display that a frame of the drawing begins.
  void frameBegins() { display_.frameBegins(); }

  // Records that the pixels of `rect` (on the screen) changed, for the display to show them;
  // for the text service, which draws its cells and scrolls itself.
  void markChanged(const PixelRect& rect) {
    ++screen_.generation;
    if (damage_ != nullptr) damage_->add(rect);
  }
  // Everything the display shows changed: the registers, the mode, a clear.
  void markAllChanged() {
    ++screen_.generation;
    if (damage_ != nullptr) damage_->addWhole();
  }

 private:
  KeyText takeKey() {
    while (!keys_.empty()) {
      Key key = keys_.pop();
      if (key.kind != Key::Kind::Break) return KeyText::of(key);
    }
    return {};
  }
  void horizontalLine(int x1, int x2, int y, Attribute attribute);
  void verticalLine(int x, int y1, int y2, Attribute attribute);

  Screen& screen_;
  KeyQueue& keys_;
  RunClock& clock_;
  Timeline& timeline_;
  Display& display_;
  Damage* damage_;  // where the display wants changes recorded; null when it does not
  TextCursor cursor_;
};

}  // namespace boxel
