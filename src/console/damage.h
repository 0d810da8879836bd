#pragma once
// What changed on the screen since the display last showed it: rectangles of screen pixels at
// the grain they were drawn (each edge of an outline, each run of text cells), or the whole
// screen. A rectangle is joined with another only when that adds no pixel (one inside the
// other, or a line continued edge to edge), so that presenters scale and send the changed
// pixels and not the boxes around them. Kept in a fixed record, so that recording a change
// never allocates: when there are more rectangles than it holds, the new one joins the
// rectangle it enlarges least, and once several rectangles cover half the screen the record
// simply says "everything".

#include <array>
#include <span>

#include "base/pixel_rect.h"
#include "console/screen.h"

namespace boxel {

inline constexpr PixelRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The smallest rectangle holding every pixel that differs between the two screens' pixels;
// empty when none does.
PixelRect changedRect(const ScreenPixels& before, const ScreenPixels& now);

class Damage {
 public:
  // Room for the outlines of a few passes between two presents (sixteen edges a pass).
  static constexpr int kCapacity = 64;

  // Records a change of the pixels in `rect`, which lies on the screen. An empty one is no change.
  void add(const PixelRect& rect);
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
  std::span<const PixelRect> rects() const;
  // Joins rectangles, those whose union wastes least first, until at most `count` are left.
  void reduceTo(int count);

 private:
  void join(int into, const PixelRect& rect);
  void settle();

  std::array<PixelRect, kCapacity> rects_{};
  int count_ = 0;
  int area_ = 0;  // the rectangles' areas added up (overlaps counted twice)
  bool whole_ = false;
};

}  // namespace boxel
