#pragma once
// The 320 x 200 screen enlarged for the output files (the enlarged screenshot and GIF recording)
// to a picture of any size as a VGA monitor showed it: 4:3 in the largest such rectangle that
// fits, centred, with bars around it. Each output pixel takes the screen pixel under its centre
// and never a mix of two, so every pixel keeps one of the screen's palette colours and edges
// stay hard; in exchange, rows (and columns) may differ in size by one output pixel. The window
// enlarges evenly instead (sharp_scaler.h).

#include <vector>

#include "host/picture/present_layout.h"

namespace boxel {

struct ScaledPicture {
  int width = 0;
  int height = 0;
  PixelRect picture;              // where the screen's 4:3 picture lies in the output
  std::vector<int> sourceColumn;  // per output column: the screen column, or -1 in a bar
  std::vector<int> sourceRow;     // per output row: the screen row, or -1 in a bar
};

// The mapping for an output of width x height pixels.
ScaledPicture scaledPicture(int width, int height);

// The output rectangle that shows the screen rectangle `screenRect` (every output pixel whose
// source lies in it); empty for an empty rectangle.
PixelRect outputRectOf(const ScaledPicture& scaled, const PixelRect& screenRect);

}  // namespace boxel
