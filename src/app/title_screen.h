#pragma once
// The title screen: the key list and notices, the palette built and loaded while a progress
// message shows, the palette test pattern for "/P", and the wait for the key that starts the
// drawing.

#include <string_view>

#include "console/console.h"
#include "palette/palette_table.h"

namespace boxel {

// Which key the title screen waits for: none yet, the key that leaves the palette stripes, the
// key that starts the drawing (after the stripes or without them), or none any more.
enum class TitleWait { NotYet, Stripes, Prompt, PromptAfterStripes, Over };

// Runs on the freshly entered graphics screen, printing from wherever the text cursor stands.
// Returns with the table built and loaded, one key consumed (two for "/P") and the screen
// cleared with the text cursor at row 1, column 1. rawTail is the command-line tail before
// normalisation. `waiting` follows the waits, so that a run ended in one can say which.
void showTitleScreen(Console& console, PaletteTable& table, std::string_view rawTail, TitleWait& waiting);

}  // namespace boxel
