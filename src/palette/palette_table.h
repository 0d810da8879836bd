#pragma once
// The program's own colours: eleven ramps of shades, dark to light in steps of two levels,
// 221 colours in entries 1 to 221 of a 257-entry table. Loaded from entry 1 on, so attribute k
// shows entry k + 1.

#include <array>
#include <cstdint>

#include "console/console.h"

namespace boxel {

struct PaletteTable {
  static constexpr int kEntries = 257;  // indices 0 to 256
  static constexpr int kLastRampEntry = 221;
  std::array<ColourValue, kEntries> entries{};  // 0, and 222 to 256, stay black
  std::int16_t rampStep = 0;                    // the step within the current ramp: 2, 4, 6, ...
};

// Fills entries 1 to 221. Meant to run once on a fresh table: the first ramp starts from the
// step the table holds, which is 0 only before the first build.
void buildPaletteTable(PaletteTable& table);

// Loads entries 1 to 256 into palette registers 0 to 255. Everything on the screen takes its
// new colour at once.
void loadPaletteTable(Console& console, const PaletteTable& table);

// Clears the screen, draws stripe x (pixels (x, 1) to (x, 199)) in colour x for x from 1 to
// 256, and waits for a key, which is not used.
void showPaletteTestPattern(Console& console);

}  // namespace boxel
