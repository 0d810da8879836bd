// Text on the graphics screen: glyphs, wrapping, the deferred column 41, scrolling of rows 1 to
// 24 with row 25 left alone, and the range checks of moveTextCursor.

#include "console/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/errors.h"
#include "console/font.h"
#include "support/console_fixture.h"

namespace boxel {
namespace {

using test::cellHasInk;
using test::cellIsBlank;
using test::cellShows;
using test::ConsoleRig;
using test::inkOfRow;
using test::inkOfText;

// A cursor position as one value, so that EXPECT_EQ compares row and column together and reports
// both.
struct Position {
  int row;
  int column;
  friend bool operator==(const Position&, const Position&) = default;
};
// Lets gtest print a Position in failure messages as "(row, column)".
std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << ", " << p.column << ")";
}

// Each test gets a fresh ConsoleRig on the heap and starts in graphics mode, with the cursor
// wherever the rig's default TextCursor puts it.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<ConsoleRig>();
    console().enterGraphicsMode();
  }
  Console& console() { return rig->console; }
  Screen& screen() { return rig->screen; }
  // Writes the cursor fields directly, past moveTextCursor's range checks, so a test can set
  // column 41 (the deferred line end), which moveTextCursor rejects.
  void place(int row, int column) {
    console().cursor().row = static_cast<std::uint8_t>(row);
    console().cursor().column = static_cast<std::uint8_t>(column);
  }
  Position cursor() { return {console().cursor().row, console().cursor().column}; }
  // Every pixel row y holds attribute y + 1, so any move of a row shows.
  void paintRowNumbers() {
    // Row 0 holds 1, so no painted pixel ever equals the blank attribute 0; pixel row 8, the top
    // of text row 2, holds 9.
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) screen().at(x, y) = static_cast<Attribute>(y + 1);
  }

  std::unique_ptr<ConsoleRig> rig;
};

// A string of n distinct-looking characters, none of them blank.
std::string letters(std::size_t n) {
  std::string text;
  // The 27th character is 'A' again, so the text has no blanks and every cell it fills shows ink.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST(Font, BlankAndCodesOutsideThePrintableRangeHaveNoPixels) {
  // 32 is the blank; the rest are control codes and codes from 127 up.
  for (int code : {0, 10, 31, 32, 127, 128, 200, 255})
    EXPECT_EQ(glyph(static_cast<unsigned char>(code)), Glyph{}) << "code " << code;
}

TEST(Font, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
  // Each code is compared with every lower code: 94 glyphs, 4371 pairs.
  for (int code = 33; code <= 126; ++code) {
    EXPECT_NE(glyph(static_cast<unsigned char>(code)), Glyph{}) << "code " << code;
    for (int other = 33; other < code; ++other)
      EXPECT_NE(glyph(static_cast<unsigned char>(code)), glyph(static_cast<unsigned char>(other)))
          << "codes " << other << " and " << code;
  }
}

// Shapes that give away a glyph table in the wrong order or mirrored.
TEST(Font, GlyphsAreInAsciiOrderAndNotMirrored) {
  const Glyph& dash = glyph('-');
  const Glyph& underscore = glyph('_');
  // A dash keeps its top two and bottom two rows empty, and an underscore its top five, so a table
  // flipped upside down fails here.
  for (int row : {0, 1, 6, 7}) EXPECT_EQ(dash[static_cast<std::size_t>(row)], 0) << "'-' row " << row;
  for (int row = 0; row < 5; ++row) EXPECT_EQ(underscore[static_cast<std::size_t>(row)], 0) << "'_' row " << row;
  // '/' leans right: its top row's pixels lie right of (lower bits than) its lowest row's.
  const Glyph& slash = glyph('/');
  // Searches upward from row 7 for the lowest row with pixels; bit 7 is the leftmost pixel, as
  // cellShows reads it.
  int lowest = 7;
  while (slash[static_cast<std::size_t>(lowest)] == 0) --lowest;
  EXPECT_LT(slash[0], slash[static_cast<std::size_t>(lowest)]);
}

TEST_F(TextTest, CharacterWritesAllSixtyFourPixelsOfItsCellInTheTextAttribute) {
  paintRowNumbers();
  place(2, 3);
  printText(console(), "A");
  EXPECT_TRUE(cellShows(screen(), 2, 3, 'A'));
  // x 15 is the last pixel of column 2 and x 24 the first of column 4; both lie on pixel row 8,
  // which paintRowNumbers set to 9.
  EXPECT_EQ(screen().at(15, 8), 9) << "the cell to the left is untouched";
  EXPECT_EQ(screen().at(24, 8), 9) << "the cell to the right is untouched";
  EXPECT_EQ(cursor(), (Position{2, 4}));

  // The attribute in the cursor is the ink of every character printed after it is set.
  console().cursor().textAttribute = 7;
  printText(console(), "A");
  EXPECT_TRUE(cellShows(screen(), 2, 4, 'A', 7));
}

TEST_F(TextTest, PrintingRaisesTheScreenGenerationSoTheDisplayRefreshes) {
  const auto before = screen().generation;
  printText(console(), "x");
  EXPECT_GT(screen().generation, before);
}

TEST_F(TextTest, FortyCharacterLineFillsOneRowAndLeavesNoEmptyRow) {
  // Filling all 40 columns leaves a deferred end, and the line end that follows takes the cursor
  // to row 2, column 1 only, not to row 3.
  printLine(console(), letters(40));
  EXPECT_EQ(inkOfRow(screen(), 1), std::string(40, '#'));
  EXPECT_EQ(cursor(), (Position{2, 1}));
  printText(console(), "Z");
  EXPECT_TRUE(cellShows(screen(), 2, 1, 'Z'));
}

TEST_F(TextTest, StringThatDoesNotFitTheRestOfARowStartsOnTheNext) {
  place(23, 1);
  printText(console(), letters(21));
  // After 21 characters the cursor is at column 22, so room is 41 - 22 = 19; 25 does not fit, so
  // the string starts at row 24, column 1 and ends at column 26.
  printText(console(), letters(25));  // 19 columns left
  EXPECT_EQ(inkOfRow(screen(), 23), inkOfText(letters(21)));
  EXPECT_EQ(inkOfRow(screen(), 24), inkOfText(letters(25)));
  EXPECT_TRUE(cellShows(screen(), 24, 1, 'A'));
  EXPECT_EQ(cursor(), (Position{24, 26}));
}

// What follows a string that exactly fills the rest of its row.
struct AfterFullRowCase {
  const char* name;
  bool asLine;
  std::string text;
  Position cursorAfter;
  std::string inkOfRow6;
};
void PrintTo(const AfterFullRowCase& c, std::ostream* out) { *out << c.name; }

class AfterFullRow : public TextTest, public ::testing::WithParamInterface<AfterFullRowCase> {};

TEST_P(AfterFullRow, MovesOnOnlyWhenNeeded) {
  const AfterFullRowCase& c = GetParam();
  // Column 31 plus 10 characters ends at column 41, the pending line end.
  place(5, 31);
  printText(console(), letters(10));
  ASSERT_EQ(cursor(), (Position{5, 41}));
  if (c.asLine)
    printLine(console(), c.text);
  else
    printText(console(), c.text);
  EXPECT_EQ(cursor(), c.cursorAfter);
  EXPECT_EQ(inkOfRow(screen(), 5), std::string(30, '.') + std::string(10, '#'));
  EXPECT_EQ(inkOfRow(screen(), 6), c.inkOfRow6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterFullRow,
    ::testing::Values(AfterFullRowCase{"TextStartsOnNextRow", false, "YZ", {6, 3}, inkOfText("YZ")},
                      AfterFullRowCase{"EmptyLineOnlyEndsTheLine", true, "", {6, 1}, inkOfText("")},
                      AfterFullRowCase{"EmptyTextMovesNothing", false, "", {5, 41}, inkOfText("")},
                      AfterFullRowCase{"LineStartsOnNextRow", true, "Q", {7, 1}, inkOfText("Q")}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a string starts and where the cursor ends, by the wrap rule (room = 41 - column).
struct WrapCase {
  Position start;
  std::size_t length;
  Position firstCharacter;
  Position cursorAfter;
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.length << " characters from " << c.start; }

class WrapRule : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapRule, PlacesTheString) {
  const WrapCase& c = GetParam();
  place(c.start.row, c.start.column);
  printText(console(), letters(c.length));
  EXPECT_TRUE(cellShows(screen(), c.firstCharacter.row, c.firstCharacter.column, 'A'));
  EXPECT_EQ(cursor(), c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrapRule,
                         ::testing::Values(WrapCase{{1, 30}, 11, {1, 30}, {1, 41}},  // fits exactly
                                           WrapCase{{1, 30}, 12, {2, 1}, {2, 13}},   // one too many
                                           WrapCase{{1, 1}, 45, {1, 1}, {2, 6}},     // column 1: wraps in place
                                           WrapCase{{1, 41}, 1, {2, 1}, {2, 2}},     // deferred line end
                                           WrapCase{{1, 1}, 100, {1, 1}, {3, 21}},   // 100 characters
                                           WrapCase{{3, 2}, 45, {4, 1}, {5, 6}}));   // moved, then wraps

TEST_F(TextTest, HundredCharactersFillTwoRowsAndTwentyCells) {
  printText(console(), letters(100));
  EXPECT_EQ(inkOfRow(screen(), 1), std::string(40, '#'));
  EXPECT_EQ(inkOfRow(screen(), 2), std::string(40, '#'));
  EXPECT_EQ(inkOfRow(screen(), 3), inkOfText(letters(20)));
  EXPECT_EQ(inkOfRow(screen(), 4), inkOfText(""));
  // The 41st character is the first of row 2, since row 1 holds 40.
  EXPECT_TRUE(cellShows(screen(), 2, 1, letters(41)[40]));
  EXPECT_EQ(cursor(), (Position{3, 21}));
}

TEST_F(TextTest, LineEndAboveRow24MovesDownWithoutChangingPixels) {
  for (int row = 1; row <= 23; ++row) {
    paintRowNumbers();
    // A copy of the whole buffer, so any pixel changed by the line end shows.
    const auto pixels = screen().pixels;
    place(row, 17);
    lineEnd(console());
    EXPECT_EQ(cursor(), (Position{row + 1, 1}));
    EXPECT_EQ(screen().pixels, pixels) << "row " << row;
  }
}

class LineEndScrolls : public TextTest, public ::testing::WithParamInterface<int> {};

// Rows 2 to 24 move up one row, row 24 is blanked, row 25 (y 192 to 199) is not touched.
TEST_P(LineEndScrolls, WindowOfRows1To24) {
  paintRowNumbers();
  place(GetParam(), 40);
  lineEnd(console());
  EXPECT_EQ(cursor(), (Position{24, 1}));
  for (int y = 0; y < kScreenHeight; ++y) {
    // Above pixel row 184 each pixel now holds what stood 8 rows lower, painted y + 9 (y 0 holds
    // 9); pixel rows 184 to 191 are row 24, blanked; from 192 on row 25 keeps y + 1.
    const int expected = y < 184 ? y + 9 : y < 192 ? 0 : y + 1;
    // Left edge, middle and right edge of each pixel row.
    for (int x : {0, 159, 319}) ASSERT_EQ(screen().at(x, y), expected) << "x " << x << " y " << y;
  }
}

// From row 25 a line end also lands on row 24 and scrolls the same window.
INSTANTIATE_TEST_SUITE_P(FromRow, LineEndScrolls, ::testing::Values(24, 25));

TEST_F(TextTest, LineOnRow24EndsUpOnRow23) {
  place(24, 1);
  // The line end after the full row 24 scrolls, so the text moves up to row 23 and row 24 is
  // blank.
  printLine(console(), letters(40));
  EXPECT_EQ(inkOfRow(screen(), 23), std::string(40, '#'));
  EXPECT_EQ(inkOfRow(screen(), 24), inkOfText(""));
  EXPECT_EQ(cursor(), (Position{24, 1}));
}

TEST_F(TextTest, TextWrappingOffRow25ScrollsAndLeavesRow25) {
  place(25, 1);
  // 40 characters fill row 25 and the 41st wraps: rows 1 to 24 scroll, it lands at row 24, column
  // 1, and row 25 keeps its text.
  printText(console(), letters(41));
  EXPECT_EQ(inkOfRow(screen(), 25), std::string(40, '#'));
  EXPECT_TRUE(cellShows(screen(), 24, 1, letters(41)[40]));
  EXPECT_EQ(cursor(), (Position{24, 2}));
}

TEST_F(TextTest, BlanksWipeEarlierTextCellByCell) {
  place(23, 1);
  printText(console(), letters(40));
  moveTextCursor(console(), 23, 1);
  // A blank writes its whole cell as attribute 0, so each of the 29 cells is wiped, not merely
  // left as it was.
  printText(console(), std::string(29, ' '));
  for (int column = 1; column <= 29; ++column) EXPECT_TRUE(cellIsBlank(screen(), 23, column)) << column;
  for (int column = 30; column <= 40; ++column)
    EXPECT_TRUE(cellShows(screen(), 23, column, letters(40)[static_cast<std::size_t>(column - 1)])) << column;
  EXPECT_EQ(cursor(), (Position{23, 30}));
}

// A call moveTextCursor must refuse: a row or column out of range, a setting other than 0 or 1, or
// row 25 while the key labels are shown.
struct BadMove {
  int row;
  int column;
  std::optional<int> setting;
  bool labelsShown;
};
void PrintTo(const BadMove& c, std::ostream* out) {
  *out << "row " << c.row << " column " << c.column;
  if (c.setting) *out << " setting " << *c.setting;
  if (c.labelsShown) *out << " with labels shown";
}

class MoveTextCursorRejects : public TextTest, public ::testing::WithParamInterface<BadMove> {};

TEST_P(MoveTextCursorRejects, WithIllegalFunctionCallAndChangesNothing) {
  const BadMove& c = GetParam();
  // Starting on a pending line end shows that a refused move keeps even column 41.
  place(3, 41);
  console().cursor().keyLabelsShown = c.labelsShown;
  const auto pixels = screen().pixels;
  try {
    moveTextCursor(console(), c.row, c.column, c.setting);
    // Reached only when the call returned without throwing.
    FAIL() << "accepted row " << c.row << " column " << c.column;
  } catch (const FatalError& error) {
    EXPECT_EQ(error.operation, "moveTextCursor");
  }
  EXPECT_EQ(cursor(), (Position{3, 41}));
  // The refused call's setting is never applied, so visibility stays as the rig left it.
  EXPECT_FALSE(console().cursor().cursorVisible);
  EXPECT_EQ(screen().pixels, pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveTextCursorRejects,
                         ::testing::Values(BadMove{0, 1, {}, false}, BadMove{26, 1, {}, false},
                                           BadMove{1, 0, {}, false}, BadMove{1, 41, {}, false},
                                           BadMove{-1, 1, {}, false}, BadMove{1, 1, 2, false}, BadMove{1, 1, -1, false},
                                           BadMove{25, 1, {}, true}, BadMove{25, 1, 3, false}));

TEST_F(TextTest, MoveTextCursorAcceptsTheWholeGridAndRow25WhileLabelsAreOff) {
  // Row 25 is accepted here because the rig starts with the key labels off.
  for (Position target : {Position{1, 1}, Position{24, 40}, Position{25, 1}, Position{25, 40}}) {
    place(3, 41);  // a pending line end is dropped
    moveTextCursor(console(), target.row, target.column);
    EXPECT_EQ(cursor(), target);
  }
}

TEST_F(TextTest, MoveTextCursorSetsTheCursorSettingOnlyWhenGiven) {
  const auto pixels = screen().pixels;
  moveTextCursor(console(), 2, 2, 1);
  EXPECT_TRUE(console().cursor().cursorVisible);
  moveTextCursor(console(), 3, 3);
  // Without a setting the previous visibility stays.
  EXPECT_TRUE(console().cursor().cursorVisible);
  moveTextCursor(console(), 4, 4, 0);
  EXPECT_FALSE(console().cursor().cursorVisible);
  EXPECT_EQ(screen().pixels, pixels) << "no cursor is ever drawn";
}

TEST_F(TextTest, HideKeyLabelsChangesNoPixelAndFreesRow25) {
  paintRowNumbers();
  const auto pixels = screen().pixels;
  // While the labels are shown row 25 is refused; hideKeyLabels only clears the flag, which frees
  // the row.
  console().cursor().keyLabelsShown = true;
  EXPECT_THROW(moveTextCursor(console(), 25, 1), FatalError);
  hideKeyLabels(console());
  EXPECT_EQ(screen().pixels, pixels);
  EXPECT_FALSE(console().cursor().keyLabelsShown);
  moveTextCursor(console(), 25, 1);
  EXPECT_EQ(cursor(), (Position{25, 1}));
}

}  // namespace
}  // namespace boxel
