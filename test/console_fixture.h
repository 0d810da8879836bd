#pragma once
// A console on a headless display for tests. Keys are pushed into the queue beforehand; a wait
// for a key that finds the queue empty throws NoKeyQueued, which leaves the screen exactly as
// it stood during that wait.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/display.h"
#include "console/font.h"

namespace boxel::test {

struct NoKeyQueued {};

class QueueOnlyTimeline final : public Timeline {
 public:
  explicit QueueOnlyTimeline(RunClock& clock) : clock_(clock) {}
  void attend() override { clock_.attentionAt = clock_.now + kClocksPerTick; }
  void awaitKey() override { throw NoKeyQueued{}; }
  void passUntil(Clocks moment) override {
    if (clock_.now < moment) clock_.now = moment;
  }
  void pollsStuck() override {}

 private:
  RunClock& clock_;
};

// Everything a Console needs, in one record. Tests keep it on the heap (it holds the screen).
struct ConsoleRig {
  explicit ConsoleRig(TextCursor start = {}) : console(screen, keys, clock, timeline, display, start) {}

  void typeKeys(int count, char key = 'x') {
    for (int i = 0; i < count; ++i) keys.push(Key::character(static_cast<std::uint8_t>(key)));
  }

  Screen screen;
  KeyQueue keys;
  RunClock clock;
  QueueOnlyTimeline timeline{clock};
  NullDisplay display;
  Console console;
};

// The text cell at row r, column c (both from 1) holds ink when any of its 64 pixels has the
// text attribute.
inline bool cellHasInk(const Screen& screen, int row, int column, Attribute ink = 15) {
  for (int y = (row - 1) * 8; y < row * 8; ++y)
    for (int x = (column - 1) * 8; x < column * 8; ++x)
      if (screen.at(x, y) == ink) return true;
  return false;
}

inline bool cellIsBlank(const Screen& screen, int row, int column) {
  for (int y = (row - 1) * 8; y < row * 8; ++y)
    for (int x = (column - 1) * 8; x < column * 8; ++x)
      if (screen.at(x, y) != 0) return false;
  return true;
}

// The ink of one text row as a string: '#' for a cell with ink, '.' for one without.
inline std::string inkOfRow(const Screen& screen, int row) {
  std::string cells;
  for (int column = 1; column <= kTextColumns; ++column) cells += cellHasInk(screen, row, column) ? '#' : '.';
  return cells;
}

// The ink a row of 40 cells shows when it holds `text` from column 1: '#' for each character
// other than a blank, '.' for blanks and for the cells after the text.
inline std::string inkOfText(std::string_view text) {
  std::string cells(kTextColumns, '.');
  for (std::size_t i = 0; i < text.size() && i < cells.size(); ++i) cells[i] = text[i] == ' ' ? '.' : '#';
  return cells;
}

// The cell shows exactly the glyph of `code`: glyph pixels in the ink, all others attribute 0.
inline bool cellShows(const Screen& screen, int row, int column, char code, Attribute ink = 15) {
  const Glyph& bits = glyph(static_cast<unsigned char>(code));
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      const bool set = (bits[static_cast<std::size_t>(dy)] >> (7 - dx)) & 1;
      if (screen.at((column - 1) * 8 + dx, (row - 1) * 8 + dy) != (set ? ink : 0)) return false;
    }
  return true;
}

}  // namespace boxel::test
