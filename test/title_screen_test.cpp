// The title screen as it stands while the starting key is awaited, for several start rows and
// with the palette option; the normalised command tail; and the keys each variant consumes.

#include "app/title_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "app/command_tail.h"
#include "app/title_texts.h"
#include "console/text.h"
#include "support/console_fixture.h"

namespace boxel {
namespace {

using test::cellShows;
using test::ConsoleRig;
using test::inkOfRow;
using test::inkOfText;
using test::NoKeyQueued;

// The texts as the user must see them, character for character.
constexpr std::array<std::string_view, 9> kExpectedInstructions{
    "Boxel - Draws random solid VGA boxes ",    "Press ESC to end",
    "      Space bar to clear screen ",         "      Return to Pause ",
    "      S to make the display slower.",      "      F to make it Faster.",
    "      T for Timed screen clear (default)", "      H for Hold screen (no timed clear)",
    "Start with Boxel /p to see palette.",
};
constexpr std::array<std::string_view, 6> kExpectedNotice{
    "Boxel is free software: you may use,", "copy and share it with anybody", "free of charge.",
    "(c) 2026 The Boxel contributors",      "Boxel for Linux " BOXEL_VERSION, "Keys and options: boxel --help",
};
constexpr std::string_view kExpectedPrompt = "Press any key to start.      ";

// The characters the screen should show: 25 rows of 40 cells, blank where nothing stands.
class ExpectedScreen {
 public:
  ExpectedScreen() { rows_.fill(std::string(kTextColumns, ' ')); }
  // Text covers its cells from column 1 on; cells beyond its end keep what they had.
  void write(int row, std::string_view text) { rows_[static_cast<std::size_t>(row - 1)].replace(0, text.size(), text); }
  const std::string& row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }

 private:
  std::array<std::string, kTextRows> rows_;
};

// What stands while the key is awaited (no option), for a start on row `startRow`.
ExpectedScreen titleWhileWaiting(int startRow) {
  ExpectedScreen screen;
  const int firstRow = startRow <= 15 ? startRow : 15;  // from row 16 on the lines scroll up
  for (int i = 0; i < 9; ++i) screen.write(firstRow + i, kExpectedInstructions[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 6; ++i) screen.write(13 + i, kExpectedNotice[static_cast<std::size_t>(i)]);
  screen.write(23, "One Moment please... ");
  screen.write(23, std::string(29, ' '));
  screen.write(24, "Generating color palette.");
  screen.write(24, kExpectedPrompt);
  return screen;
}

class TitleScreenTest : public ::testing::Test {
 protected:
  void start(TextCursor cursor) {
    rig = std::make_unique<ConsoleRig>(cursor);
    rig->console.enterGraphicsMode();
  }
  TitleWait waiting = TitleWait::NotYet;
  // Runs the title screen until it waits for a key that has not been typed.
  void runUntilWait(std::string_view tail = "") {
    EXPECT_THROW(showTitleScreen(rig->console, table, tail, waiting), NoKeyQueued);
  }
  void expectScreen(const ExpectedScreen& expected) {
    for (int row = 1; row <= kTextRows; ++row) {
      EXPECT_EQ(inkOfRow(rig->screen, row), inkOfText(expected.row(row))) << "row " << row;
      for (int column = 1; column <= kTextColumns; ++column)
        EXPECT_TRUE(cellShows(rig->screen, row, column, expected.row(row)[static_cast<std::size_t>(column - 1)]))
            << "row " << row << " column " << column;
    }
  }

  std::unique_ptr<ConsoleRig> rig;
  PaletteTable table;
};

TEST_F(TitleScreenTest, FromRow1TheLayoutStandsWhileTheKeyIsAwaited) {
  start({});
  runUntilWait();
  expectScreen(titleWhileWaiting(1));
  // Rows 13 to 15 end exactly at the lengths of the layout.
  EXPECT_EQ(inkOfRow(rig->screen, 13).find_last_of('#'), 35u);
  EXPECT_EQ(inkOfRow(rig->screen, 14).find_last_of('#'), 29u);
  EXPECT_EQ(inkOfRow(rig->screen, 15).find_last_of('#'), 14u);
  EXPECT_EQ(inkOfRow(rig->screen, 23), std::string(40, '.'));
}

class TitleFromStartRow : public TitleScreenTest, public ::testing::WithParamInterface<int> {};

// Later texts land on the instruction lines cell by cell; from row 16 on the window scrolls.
TEST_P(TitleFromStartRow, LinesLandWhereTheCursorStood) {
  start({.row = static_cast<std::uint8_t>(GetParam()), .column = 1});
  runUntilWait();
  expectScreen(titleWhileWaiting(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rows, TitleFromStartRow, ::testing::Values(2, 4, 5, 14, 15, 16, 24));

TEST_F(TitleScreenTest, FromRow24RowTwentyThreeEndsWithTheTailOfTheNinthLine) {
  start({.row = 24, .column = 1});
  runUntilWait();
  EXPECT_EQ(inkOfRow(rig->screen, 23), std::string(29, '.') + "######" + std::string(5, '.'));
  const std::string_view tail = "lette.";
  for (std::size_t i = 0; i < tail.size(); ++i)
    EXPECT_TRUE(cellShows(rig->screen, 23, 30 + static_cast<int>(i), tail[i])) << tail[i];
  EXPECT_EQ(inkOfRow(rig->screen, 1), std::string(40, '.'));
}

// The two messages that stand while the palette is computed are covered by the wipe and the
// prompt before the key is awaited, so they are seen here as the title screen prints them:
// from row 23, column 1, the second does not fit after the first and lands on row 24.
TEST_F(TitleScreenTest, TheMessagesWhileThePaletteIsComputed) {
  start({});
  moveTextCursor(rig->console, title::kMessageRow, 1);
  printText(rig->console, title::kPleaseWait);
  printText(rig->console, title::kGenerating);
  ExpectedScreen expected;
  expected.write(23, "One Moment please... ");
  expected.write(24, "Generating color palette.");
  expectScreen(expected);
  EXPECT_EQ(rig->console.cursor().row, 24);
  EXPECT_EQ(rig->console.cursor().column, 26);
}

TEST_F(TitleScreenTest, LoadingThePaletteRecoloursTheTitleWithoutRedrawingIt) {
  start({});
  printLine(rig->console, kExpectedInstructions[0]);
  const auto pixels = rig->screen.pixels;
  EXPECT_EQ(rig->screen.palette[15], (Rgb6{63, 63, 63}));
  EXPECT_EQ(rig->screen.palette[0], (Rgb6{0, 0, 0}));
  buildPaletteTable(table);
  loadPaletteTable(rig->console, table);
  EXPECT_EQ(rig->screen.pixels, pixels);
  EXPECT_EQ(rig->screen.palette[15], (Rgb6{0, 0, 45}));
  EXPECT_EQ(rig->screen.palette[0], (Rgb6{0, 0, 15}));
}

TEST_F(TitleScreenTest, TitleShowsInTheLoadedColoursWhileTheKeyIsAwaited) {
  start({});
  runUntilWait();
  EXPECT_TRUE(cellShows(rig->screen, 1, 1, 'B'));  // still attribute 15, drawn once before loading
  EXPECT_EQ(rig->screen.palette[15], (Rgb6{0, 0, 45}));
  EXPECT_EQ(rig->screen.palette[0], (Rgb6{0, 0, 15}));
}

TEST_F(TitleScreenTest, WithTheOptionThePromptStandsOnTheStripes) {
  start({});
  rig->typeKeys(1);  // ends the test pattern
  runUntilWait("/P");
  EXPECT_TRUE(rig->keys.empty());
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      if (x < 232 && y >= 176 && y < 192) continue;  // rows 23 and 24, columns 1 to 29
      const Attribute stripe = (y >= 1 && x >= 1 && x <= 256) ? static_cast<Attribute>(x % 256) : 0;
      ASSERT_EQ(rig->screen.at(x, y), stripe) << "x " << x << " y " << y;
    }
  for (int column = 1; column <= 29; ++column) {
    EXPECT_TRUE(cellShows(rig->screen, 23, column, ' ')) << column;
    EXPECT_TRUE(cellShows(rig->screen, 24, column, kExpectedPrompt[static_cast<std::size_t>(column - 1)])) << column;
  }
}

// The stripes show as soon as the palette is loaded, before the title's last line, and wait for
// a key of their own; without the option the prompt waits at once.
TEST_F(TitleScreenTest, TheStripesWaitForAKeyOfTheirOwnBeforeThePrompt) {
  for (const auto& [tail, wait] : {std::pair{"/P", TitleWait::Stripes}, std::pair{"", TitleWait::Prompt}}) {
    SCOPED_TRACE(tail);
    table = PaletteTable{};
    start({});
    runUntilWait(tail);
    EXPECT_EQ(waiting, wait);
    const bool promptShown = cellShows(rig->screen, 24, 1, kExpectedPrompt[0]);
    EXPECT_EQ(promptShown, wait == TitleWait::Prompt) << "the title's last line";
  }
}

struct KeysCase {
  std::string_view tail;
  std::size_t keysConsumed;
};
void PrintTo(const KeysCase& c, std::ostream* out) { *out << "tail \"" << c.tail << "\""; }

class TitleConsumesKeys : public TitleScreenTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(TitleConsumesKeys, AndLeavesAClearedScreenWithThePaletteLoaded) {
  start({.row = 7, .column = 1});
  rig->typeKeys(3);
  showTitleScreen(rig->console, table, GetParam().tail, waiting);
  EXPECT_EQ(rig->keys.size(), 3 - GetParam().keysConsumed);
  EXPECT_EQ(waiting, TitleWait::Over);
  for (Attribute pixel : rig->screen.pixels) ASSERT_EQ(pixel, 0);
  EXPECT_EQ(rig->console.cursor().row, 1);
  EXPECT_EQ(rig->console.cursor().column, 1);
  EXPECT_FALSE(rig->console.cursor().cursorVisible);
  EXPECT_EQ(rig->screen.palette[0], (Rgb6{0, 0, 15}));
  EXPECT_EQ(table.entries[221], 3618615u);
}

INSTANTIATE_TEST_SUITE_P(Tails, TitleConsumesKeys,
                         ::testing::Values(KeysCase{"", 1}, KeysCase{"/P", 2}, KeysCase{"/p", 2}, KeysCase{"/P x", 1}));

struct TailCase {
  std::string_view raw;
  std::string_view normalised;
};
void PrintTo(const TailCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.raw)); }

class CommandTail : public TitleScreenTest, public ::testing::WithParamInterface<TailCase> {};

// The tail is normalised, and only the exact "/P" shows the test pattern: with one key typed,
// the pattern takes it and the prompt then waits in vain.
TEST_P(CommandTail, NormalisesAndDecidesOnTheTestPattern) {
  EXPECT_EQ(commandTail(GetParam().raw), GetParam().normalised);
  start({});
  rig->typeKeys(1);
  const bool pattern = GetParam().normalised == "/P";
  if (pattern) {
    EXPECT_THROW(showTitleScreen(rig->console, table, GetParam().raw, waiting), NoKeyQueued);
    EXPECT_EQ(waiting, TitleWait::PromptAfterStripes);
  } else {
    EXPECT_NO_THROW(showTitleScreen(rig->console, table, GetParam().raw, waiting));
    EXPECT_EQ(waiting, TitleWait::Over);
  }
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(Cases, CommandTail,
                         ::testing::Values(TailCase{"/p", "/P"}, TailCase{"  /P", "/P"}, TailCase{"/P ", "/P "},
                                           TailCase{"/Px", "/PX"}, TailCase{"\t/P", "\t/P"}, TailCase{"P", "P"},
                                           TailCase{"", ""}, TailCase{"   ", ""}, TailCase{"/p\rrest", "/P"},
                                           TailCase{"/p\0rest"sv, "/P"}, TailCase{" a1 z~ ", "A1 Z~ "},
                                           TailCase{"\xe9/p", "\xe9/P"}));

}  // namespace
}  // namespace boxel
