#pragma once
// Text on the graphics screen: a 40 x 25 grid of 8 x 8 cells, written at the console's
// TextCursor. Rows 1 to 24 scroll; row 25 is the function-key label line and never scrolls.
// A drawn character is nothing but pixels: later drawing, clearing and scrolling change it
// like any other pixels.

#include <optional>
#include <string_view>

#include "console/console.h"

namespace boxel {

// Draws the string at the text cursor and leaves the cursor after its last character. A
// string that does not fit on the rest of a row that already holds text starts on a new row;
// a longer string wraps after column 40. An empty string draws and moves nothing.
void printText(Console& console, std::string_view text);

// printText, then one line end.
void printLine(Console& console, std::string_view text);

// Moves the cursor to column 1 of the next row, scrolling rows 1 to 24 when it stands on
// row 24 or 25.
void lineEnd(Console& console);

// Moves the cursor (rows 1 to 24, and 25 while the key labels are off; columns 1 to 40) and,
// when given, sets the cursor setting (0 off, 1 on). Draws nothing. Any other value stops the
// program with an "Illegal function call" and changes nothing.
void moveTextCursor(Console& console, int row, int column, std::optional<int> cursorSetting = std::nullopt);

// Switches the function-key label line off. The labels are never shown, so no pixel changes.
void hideKeyLabels(Console& console);

}  // namespace boxel
