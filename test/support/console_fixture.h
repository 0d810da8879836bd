#pragma once
// A console for tests, on any display (none, by default). Keys are pushed into the queue
// beforehand; a wait for a key that finds the queue empty throws NoKeyQueued, which leaves the
// screen exactly as it stood during that wait.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/display.h"
#include "console/font.h"
#include "support/fake_timeline.h"

namespace boxel::test {

struct NoKeyQueued {};

// Keys come only from the queue: the program looks at it every tick, and a wait for one finds
// it empty at once.
class QueueOnlyTimeline final : public FakeTimeline {
 public:
  using FakeTimeline::FakeTimeline;
  void attend() override { clock_.attentionAt = clock_.now + kClocksPerTick; }
  void awaitKey() override { throw NoKeyQueued{}; }
};

// Everything a Console needs, in one record, on a display of type D made from the arguments
// after the text cursor. Tests keep it on the heap (it holds the screen).
template <class D = NullDisplay>
struct ConsoleRigOn {
  template <class... DisplayArguments>
  explicit ConsoleRigOn(TextCursor start = {}, DisplayArguments&&... arguments)
      : display(std::forward<DisplayArguments>(arguments)...),
        console(screen, keys, clock, timeline, display, start) {}

  void typeKeys(int count, char key = 'x') {
    for (int i = 0; i < count; ++i) keys.push(Key::character(static_cast<std::uint8_t>(key)));
  }

  Screen screen;
  KeyQueue keys;
  RunClock clock;
  QueueOnlyTimeline timeline{clock};
  D display;
  Console console;
};

using ConsoleRig = ConsoleRigOn<>;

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
