#pragma once
// A rectangle of pixels: a changed part of the screen, a part of a recording's frame, or where
// the picture lies in a window or a scaled output. Converted to a library's own rectangle only
// where that library is called.

namespace boxel {

// Pixels x <= px < x + width, y <= py < y + height.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // The rectangle from corner (x0, y0) up to, not including, corner (x1, y1).
  static constexpr PixelRect corners(int x0, int y0, int x1, int y1) { return {x0, y0, x1 - x0, y1 - y0}; }
  constexpr int right() const { return x + width; }    // one past the last column
  constexpr int bottom() const { return y + height; }  // one past the last row
  constexpr int area() const { return width * height; }
  constexpr bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding both.
constexpr PixelRect unite(const PixelRect& a, const PixelRect& b) {
  return PixelRect::corners(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.right() > b.right() ? a.right() : b.right(),
                            a.bottom() > b.bottom() ? a.bottom() : b.bottom());
}

}  // namespace boxel
