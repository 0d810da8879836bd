#pragma once
// The program's own variables, one record for the whole run.

#include <cstdint>

#include "base/key.h"
#include "palette/palette_table.h"
#include "pattern/box_pattern.h"

namespace boxel {

struct ProgramState {
  float delay = 0;                 // polls between two frames; a power of two from 128 on
  std::int16_t timedClear = 0;     // 1 while timed clearing is wanted, 0 while the picture is held
  std::int16_t clearInterval = 0;  // seconds from one timed clear to the next, 30 to 120
  KeyText pendingKey;              // what the last poll returned; written by polls only
  float pollLimit = 0;             // the copy of delay that bounds the current poll loop
  float pollCount = 0;             // the counter of the current poll loop
  BoxPattern pattern;
  PaletteTable paletteTable;
};

}  // namespace boxel
