#include "console/text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "console/font.h"

namespace boxel {
namespace {

constexpr int kCellSize = 8;
constexpr int kScrollRows = 24;                    // rows 1 to 24 scroll; row 25 stays
constexpr int kPastLastColumn = kTextColumns + 1;  // the row is full; the line end is deferred

// Writes all 64 pixels of one cell: glyph pixels in the text attribute, the rest in 0, so that
// a blank wipes whatever the cell held.
void drawCell(Screen& screen, int row, int column, unsigned char code, Attribute ink) {
  const Glyph& bits = glyph(code);
  const int left = (column - 1) * kCellSize;
  const int top = (row - 1) * kCellSize;
  for (int dy = 0; dy < kCellSize; ++dy) {
    Attribute* pixel = &screen.at(left, top + dy);
    for (int dx = 0; dx < kCellSize; ++dx) pixel[dx] = (bits[static_cast<std::size_t>(dy)] >> (7 - dx)) & 1 ? ink : 0;
  }
}

// Moves pixel rows 8 to 191 up by one text row and blanks row 24 (y 184 to 191).
void scrollWindow(Screen& screen) {
  Attribute* first = &screen.at(0, 0);
  const std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth) * kCellSize;
  std::memmove(first, first + rowBytes, rowBytes * (kScrollRows - 1));
  std::fill_n(first + rowBytes * (kScrollRows - 1), rowBytes, Attribute{0});
}

void drawCharacter(Console& console, unsigned char code) {
  TextCursor& cursor = console.cursor();
  if (cursor.column == kPastLastColumn) lineEnd(console);
  drawCell(console.screen(), cursor.row, cursor.column, code, cursor.textAttribute);
  const int left = (cursor.column - 1) * kCellSize;
  const int top = (cursor.row - 1) * kCellSize;
  console.markChanged({left, top, kCellSize, kCellSize});
  ++cursor.column;
}

}  // namespace

void lineEnd(Console& console) {
  TextCursor& cursor = console.cursor();
  cursor.column = 1;
  if (cursor.row < kScrollRows) {
    ++cursor.row;
    return;
  }
  // On row 24, or on row 25 below the window: the window scrolls and the cursor ends on row 24.
  cursor.row = kScrollRows;
  scrollWindow(console.screen());
  console.markChanged({0, 0, kScreenWidth, kScrollRows * kCellSize});  // rows 1 to 24, whole
}

void printText(Console& console, std::string_view text) {
  if (text.empty()) return;
  TextCursor& cursor = console.cursor();
  const std::size_t room = static_cast<std::size_t>(kPastLastColumn - cursor.column);
  if (text.size() > room && cursor.column != 1) lineEnd(console);
  for (char c : text) drawCharacter(console, static_cast<unsigned char>(c));
}

void printLine(Console& console, std::string_view text) {
  printText(console, text);
  lineEnd(console);
}

void moveTextCursor(Console& console, int row, int column, std::optional<int> cursorSetting) {
  TextCursor& cursor = console.cursor();
  const int lastRow = cursor.keyLabelsShown ? kScrollRows : kTextRows;
  if (row < 1 || row > lastRow)
    illegalFunctionCall("moveTextCursor", "row " + std::to_string(row) + " outside 1 to " + std::to_string(lastRow));
  if (column < 1 || column > kTextColumns)
    illegalFunctionCall("moveTextCursor", "column " + std::to_string(column) + " outside 1 to 40");
  if (cursorSetting && *cursorSetting != 0 && *cursorSetting != 1)
    illegalFunctionCall("moveTextCursor", "cursor setting " + std::to_string(*cursorSetting) + " is neither 0 nor 1");
  cursor.row = static_cast<std::uint8_t>(row);
  cursor.column = static_cast<std::uint8_t>(column);
  if (cursorSetting) cursor.cursorVisible = *cursorSetting == 1;
}

void hideKeyLabels(Console& console) { console.cursor().keyLabelsShown = false; }

}  // namespace boxel
