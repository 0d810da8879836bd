#pragma once
// Where the next character goes on the graphics screen's 40 x 25 grid of 8 x 8 cells.

#include <cstdint>

#include "console/screen.h"

namespace boxel {

struct TextCursor {
  std::uint8_t row = 1;     // 1 to 25
  std::uint8_t column = 1;  // 1 to 41; 41 means the row is full and the line end is deferred
  bool cursorVisible = false;
  bool keyLabelsShown = false;
  Attribute textAttribute = 15;
};

}  // namespace boxel
