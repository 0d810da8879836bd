#pragma once
// Where the terminal's cursor stands when the program starts, so that the first text on the
// graphics screen lands on the row the user was looking at.

#include <optional>
#include <string_view>

#include "console/text_cursor.h"

namespace boxel {

struct TerminalPosition {
  int row = 0;     // 1 = top
  int column = 0;  // 1 = left
  friend bool operator==(const TerminalPosition&, const TerminalPosition&) = default;
};

// Finds the terminal's cursor position report (ESC [ row ; column R) in the bytes read after
// asking for it. Bytes before the report (keys typed ahead) are skipped. Nothing when no
// complete, well-formed report is there.
std::optional<TerminalPosition> parseCursorReport(std::string_view bytes);

// The text cursor for a terminal cursor at `position` on a terminal of `terminalRows` rows
// (0 if unknown): one row higher on the terminal's last row, then rows 1 to 24 and columns
// 1 to 40.
TextCursor textCursorFor(TerminalPosition position, int terminalRows);

// The text cursor of a start from a text screen whose cursor stood on `row` (1 to 25),
// column 1: the text cursor never starts below row 24.
TextCursor textCursorAtRow(int row);

// Asks the terminal on inFd/outFd where its cursor is, waiting at most timeoutMs for the
// answer. The terminal's mode is always put back as it was. Nothing when either descriptor is
// not a terminal, the program is not in the terminal's foreground, or no answer came.
std::optional<TerminalPosition> queryCursorPosition(int inFd, int outFd, int timeoutMs);

// The start text cursor of a run asked to start where the terminal's cursor is: from standard
// input and output when both are the terminal and it answers within 200 ms, otherwise row 1,
// column 1.
TextCursor startTextCursor();

}  // namespace boxel
