#pragma once
// The 320 x 200 screen enlarged to a picture of any size as a VGA monitor showed it: 4:3 in
// the largest such rectangle that fits, centred, with bars around it. Each output pixel takes
// the screen pixel under its centre, so pixel edges stay hard. The wallpaper screenshot and the
// enlarged GIF recording both draw through this one mapping.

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
