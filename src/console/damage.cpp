#include "console/damage.h"

namespace boxel {
namespace {

// Above this many changed pixels, presenting the whole screen costs about as much as the parts.
constexpr int kWholeArea = kScreenWidth * kScreenHeight / 2;

}  // namespace

std::span<const DamageRect> Damage::rects() const {
  if (whole_) return {&kWholeScreen, 1};
  return {rects_.data(), static_cast<std::size_t>(count_)};
}

void Damage::join(int into, const DamageRect& rect) {
  DamageRect& kept = rects_[static_cast<std::size_t>(into)];
  const DamageRect joined = unite(kept, rect);
  area_ += joined.area() - kept.area();
  kept = joined;
}

void Damage::add(const DamageRect& rect) {
  if (whole_ || rect.empty()) return;
  // A rectangle that adds no pixels when joined (inside another, or continuing it edge to
  // edge, as an outline drawn again one pixel along does) is joined at once.
  int leastWaste = -1;
  int wasteOf = 0;
  for (int i = 0; i < count_; ++i) {
    const DamageRect& kept = rects_[static_cast<std::size_t>(i)];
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
        const DamageRect& a = rects_[static_cast<std::size_t>(i)];
        const DamageRect& b = rects_[static_cast<std::size_t>(j)];
        const int waste = unite(a, b).area() - a.area() - b.area();
        if (!found || waste < leastWaste) {
          first = i;
          second = j;
          leastWaste = waste;
          found = true;
        }
      }
    }
    const DamageRect moved = rects_[static_cast<std::size_t>(second)];
    area_ -= moved.area();
    rects_[static_cast<std::size_t>(second)] = rects_[static_cast<std::size_t>(count_ - 1)];
    --count_;
    join(first, moved);
  }
}

}  // namespace boxel
