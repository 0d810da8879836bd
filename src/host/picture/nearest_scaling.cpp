#include "host/picture/nearest_scaling.h"

#include <cstddef>

#include "console/screen.h"

namespace boxel {
namespace {

// For each of `outputs` pixels along an axis, the screen pixel under its centre when the
// `inputs` screen pixels fill [start, start + length); -1 outside that span.
std::vector<int> nearestSources(int outputs, int start, int length, int inputs) {
  std::vector<int> sources(static_cast<std::size_t>(outputs), -1);
  for (int i = 0; i < length; ++i) {
    // The centre of output pixel i is at i + 1/2 of `length`; exact in whole numbers.
    sources[static_cast<std::size_t>(start + i)] =
        static_cast<int>((2 * static_cast<long long>(i) + 1) * inputs / (2 * static_cast<long long>(length)));
  }
  return sources;
}

// The output span [first, last] whose sources lie in [from, to]; the sources never decrease
// inside the picture, so the span is contiguous. first > last when there is none.
void spanOf(const std::vector<int>& sources, int start, int length, int from, int to, int& first, int& last) {
  first = start + length;
  last = start - 1;
  for (int i = start; i < start + length; ++i) {
    const int source = sources[static_cast<std::size_t>(i)];
    if (source < from || source > to) continue;
    if (i < first) first = i;
    last = i;
  }
}

}  // namespace

ScaledPicture scaledPicture(int width, int height) {
  ScaledPicture scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.picture = pictureRect(width, height);
  scaled.sourceColumn = nearestSources(width, scaled.picture.x, scaled.picture.width, kScreenWidth);
  scaled.sourceRow = nearestSources(height, scaled.picture.y, scaled.picture.height, kScreenHeight);
  return scaled;
}

PixelRect outputRectOf(const ScaledPicture& scaled, const PixelRect& screenRect) {
  if (screenRect.width <= 0 || screenRect.height <= 0) return {};
  int left = 0, right = 0, top = 0, bottom = 0;
  const PixelRect& p = scaled.picture;
  spanOf(scaled.sourceColumn, p.x, p.width, screenRect.x, screenRect.x + screenRect.width - 1, left, right);
  spanOf(scaled.sourceRow, p.y, p.height, screenRect.y, screenRect.y + screenRect.height - 1, top, bottom);
  if (left > right || top > bottom) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace boxel
