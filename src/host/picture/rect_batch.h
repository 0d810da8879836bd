#pragma once
// Fewer, slightly larger rectangles for handing a present's changed parts to a window system:
// each call there has a fixed cost, about that of copying some hundreds or thousands of pixels.
// Joining is safe wherever the buffer sent from holds the whole picture, so that a joined
// rectangle shows nothing stale. (The page's canvas costs far more a call: it takes one
// rectangle around all of a present's changes.)

#include <span>

#include "base/pixel_rect.h"

namespace boxel {

// Joins each rectangle into one kept before it when the joined rectangle holds at most
// `wasteLimit` pixels that neither did (the overlapping enlargements of an outline drawn one
// pixel along, the runs of one row); returns how many are left, at the front of `rects`. One
// sweep, so a few dozen rectangles cost little; the order of those kept is the order given.
inline int joinNeighbours(std::span<PixelRect> rects, int wasteLimit) {
  int kept = 0;
  for (const PixelRect rect : rects) {
    bool joined = false;
    for (int k = 0; k < kept && !joined; ++k) {
      PixelRect& into = rects[static_cast<std::size_t>(k)];
      const PixelRect both = unite(into, rect);
      if (both.area() - into.area() - rect.area() <= wasteLimit) {
        into = both;
        joined = true;
      }
    }
    if (!joined) rects[static_cast<std::size_t>(kept++)] = rect;
  }
  return kept;
}

}  // namespace boxel
