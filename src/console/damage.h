#pragma once
// What changed on the screen since the display last showed it: a few rectangles of screen
// pixels, or the whole screen. Kept in a fixed record, so that recording a change never
// allocates: when there are more rectangles than it holds, the new one joins the rectangle
// it enlarges least, and once several rectangles cover half the screen the record simply
// says "everything".

#include <array>
#include <cstdint>
#include <span>

#include "console/screen.h"

namespace boxel {

// Screen pixels x0 <= x < x1, y0 <= y < y1.
struct DamageRect {
  std::int16_t x0 = 0;
  std::int16_t y0 = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;

  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  int area() const { return width() * height(); }
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  friend bool operator==(const DamageRect&, const DamageRect&) = default;
};

inline constexpr DamageRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The smallest rectangle holding both.
inline DamageRect unite(const DamageRect& a, const DamageRect& b) {
  return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
          a.y1 > b.y1 ? a.y1 : b.y1};
}

class Damage {
 public:
  static constexpr int kCapacity = 32;

  // Records a change of the pixels in `rect`, which lies on the screen. An empty one is no change.
  void add(const DamageRect& rect);
  void addWhole() {
    whole_ = true;
    count_ = 0;
  }
  void clear() {
    whole_ = false;
    count_ = 0;
    area_ = 0;
  }

  bool empty() const { return !whole_ && count_ == 0; }
  bool whole() const { return whole_; }
  // The changed rectangles; the whole screen as one when whole().
  std::span<const DamageRect> rects() const;
  // Joins rectangles, those whose union wastes least first, until at most `count` are left.
  void reduceTo(int count);

 private:
  void join(int into, const DamageRect& rect);
  void settle();

  std::array<DamageRect, kCapacity> rects_{};
  int count_ = 0;
  int area_ = 0;  // the rectangles' areas added up (overlaps counted twice)
  bool whole_ = false;
};

}  // namespace boxel
