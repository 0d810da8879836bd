#include "app/title_screen.h"

#include "app/command_tail.h"
#include "app/title_texts.h"
#include "console/text.h"

namespace boxel {

void showTitleScreen(Console& console, PaletteTable& table, std::string_view rawTail, TitleWait& waiting) {
  waiting = TitleWait::NotYet;
  for (std::string_view line : title::kInstructions) printLine(console, line);
  moveTextCursor(console, title::kNoticeRow, 1);
  for (std::string_view line : title::kNotice) printLine(console, line);

  // The two messages stand while the palette is computed; the second does not fit after the
  // first and goes to row 24. Loading recolours everything already on the screen at once.
  moveTextCursor(console, title::kMessageRow, 1);
  printText(console, title::kPleaseWait);
  printText(console, title::kGenerating);
  buildPaletteTable(table);
  loadPaletteTable(console, table);

  const bool stripes = commandTail(rawTail) == title::kPaletteOption;
  if (stripes) {
    waiting = TitleWait::Stripes;
    showPaletteTestPattern(console);
  }

  moveTextCursor(console, 1, 1, 0);
  moveTextCursor(console, title::kMessageRow, 1);
  printText(console, title::kWipe);
  printText(console, title::kPrompt);  // too long for the rest of row 23: lands on row 24
  waiting = stripes ? TitleWait::PromptAfterStripes : TitleWait::Prompt;
  console.waitKey();
  waiting = TitleWait::Over;
  console.clearScreen();
}

}  // namespace boxel
