#include "console/damage.h"

#include <algorithm>
#include <cstring>

namespace boxel {
namespace {

// Above this many changed pixels, presenting the whole screen costs about as much as the parts.
constexpr int kWholeArea = kScreenWidth * kScreenHeight / 2;

}  // namespace

PixelRect changedRect(const ScreenPixels& before, const ScreenPixels& now) {
  int top = kScreenHeight, bottom = -1, left = kScreenWidth, right = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
    const Attribute* a = before.data() + row;
    const Attribute* b = now.data() + row;
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = kScreenWidth - 1;
    while (a[last] == b[last]) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return {};
  return PixelRect::corners(left, top, right + 1, bottom + 1);
}

std::span<const PixelRect> Damage::rects() const {
  if (whole_) return {&kWholeScreen, 1};
  return {rects_.data(), static_cast<std::size_t>(count_)};
}

void Damage::join(int into, const PixelRect& rect) {
  PixelRect& kept = rects_[static_cast<std::size_t>(into)];
  const PixelRect joined = unite(kept, rect);
  area_ += joined.area() - kept.area();
  kept = joined;
}

void Damage::add(const PixelRect& rect) {
  if (whole_ || rect.empty()) return;
  // A rectangle that adds no pixels when joined (inside another, or continuing it edge to
  // edge, as an outline drawn again one pixel along does) is joined at once.
  int leastWaste = -1;
  int wasteOf = 0;
  for (int i = 0; i < count_; ++i) {
    const PixelRect& kept = rects_[static_cast<std::size_t>(i)];
    const int waste = unite(kept, rect).area() - kept.area() - rect.area();
    if (waste <= 0) {
      join(i, rect);
      settle();
      return;
    }
    if (leastWaste < 0 || waste < wasteOf) {
      leastWaste = i;
      wasteOf = waste;
    }
  }
  if (count_ < kCapacity) {
    rects_[static_cast<std::size_t>(count_++)] = rect;
    area_ += rect.area();
  } else {
    join(leastWaste, rect);
  }
  settle();
}

void Damage::settle() {
  // One rectangle is exact however large; several that cover this much are not worth keeping.
  if (count_ > 1 && area_ > kWholeArea) addWhole();
}

void Damage::reduceTo(int count) {
  if (count < 1) count = 1;
  while (!whole_ && count_ > count) {
    int first = 0, second = 1, leastWaste = 0;
    bool found = false;
    for (int i = 0; i < count_; ++i) {
      for (int j = i + 1; j < count_; ++j) {
        const PixelRect& a = rects_[static_cast<std::size_t>(i)];
        const PixelRect& b = rects_[static_cast<std::size_t>(j)];
        const int waste = unite(a, b).area() - a.area() - b.area();
        if (!found || waste < leastWaste) {
          first = i;
          second = j;
          leastWaste = waste;
          found = true;
        }
      }
    }
    const PixelRect moved = rects_[static_cast<std::size_t>(second)];
    area_ -= moved.area();
    rects_[static_cast<std::size_t>(second)] = rects_[static_cast<std::size_t>(count_ - 1)];
    --count_;
    join(first, moved);
  }
}

}  // namespace boxel
