#include "host/picture/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace boxel {
namespace {

// Mixes two rows of colours byte by byte. The same arithmetic as mixColours, written so the
// compiler can do it many bytes at a time: every intermediate fits in 16 bits.
void mixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint16_t weight, std::uint32_t* out,
             int width) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(upper);
  const auto* b = reinterpret_cast<const std::uint8_t*>(lower);
  auto* target = reinterpret_cast<std::uint8_t*>(out);
  const std::uint16_t keep = static_cast<std::uint16_t>(256 - weight);
  const int bytes = width * 4;
  for (int i = 0; i < bytes; ++i) {
    const auto sum =
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(a[i] * keep) + static_cast<std::uint16_t>(b[i] * weight));
    target[i] = static_cast<std::uint8_t>(sum >> 8);
  }
}

// Writes a row of `width` colours into the picture. Most rows written are a few pixels wide (the
// enlarged edge of an outline), where a plain loop beats a call to the library's copy.
inline void writeRow(const std::uint32_t* from, std::uint32_t* to, int width) {
  constexpr int kShortRow = 16;
  if (width > kShortRow) {
    std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    return;
  }
  for (int x = 0; x < width; ++x) to[x] = from[x];
}

// A row at a whole multiple of the screen's width: each colour written `copies` times.
template <int copies>
void repeatPixels(const Attribute* row, const PaletteLookup& lookup, std::uint32_t* out, int first, int end) {
  for (int x = first / copies; x < end / copies; ++x) {
    const std::uint32_t colour = lookup[row[x]];
    for (int copy = 0; copy < copies; ++copy) out[x * copies + copy] = colour;
  }
}

// Fills first[k] and end[k] (k = 0 to inputs) from the taps of one axis; see SharpScaler.
template <std::size_t N>
void computeReach(const std::vector<ScaleTap>& taps, std::array<int, N>& first, std::array<int, N>& end) {
  const int outputs = static_cast<int>(taps.size());
  int reads = 0;   // first output whose last column read is >= k
  int starts = 0;  // first output whose first column read is >= k
  for (std::size_t k = 0; k < N; ++k) {
    const int column = static_cast<int>(k);
    while (reads < outputs &&
           taps[static_cast<std::size_t>(reads)].index + (taps[static_cast<std::size_t>(reads)].weight > 0 ? 1 : 0) <
               column)
      ++reads;
    while (starts < outputs && taps[static_cast<std::size_t>(starts)].index < column) ++starts;
    first[k] = reads;
    end[k] = starts;
  }
  end[N - 1] = outputs;
}

}  // namespace

void computeTaps(int inputs, int outputs, std::vector<ScaleTap>& taps) {
  taps.resize(static_cast<std::size_t>(outputs > 0 ? outputs : 0));
  if (outputs <= 0 || inputs <= 0) return;
  // The whole-number enlargement that reaches at least the output size: sampling it smoothly
  // then mixes only the two texels around each sample point, which belong to one screen pixel
  // except right at an edge.
  const int factor = (outputs + inputs - 1) / inputs;
  const int texels = inputs * factor;
  for (int i = 0; i < outputs; ++i) {
    const double at = (i + 0.5) * texels / outputs - 0.5;  // in enlarged texels
    ScaleTap tap;
    if (at > 0) {
      const int texel = static_cast<int>(std::floor(at));
      if (texel >= texels - 1) {
        tap.index = static_cast<std::uint16_t>(inputs - 1);
      } else {
        const int first = texel / factor;
        const int second = (texel + 1) / factor;
        const int weight = static_cast<int>(std::lround((at - texel) * 256));
        tap.index = static_cast<std::uint16_t>(first);
        if (first != second && weight >= 256) tap.index = static_cast<std::uint16_t>(second);
        if (first != second && weight > 0 && weight < 256) tap.weight = static_cast<std::uint16_t>(weight);
      }
    }
    taps[static_cast<std::size_t>(i)] = tap;
  }
}

void SharpScaler::reserve(int maxWidth, int maxHeight) {
  columns_.reserve(static_cast<std::size_t>(maxWidth));
  rows_.reserve(static_cast<std::size_t>(maxHeight));
  rowCache_.reserve(3 * static_cast<std::size_t>(maxWidth));
}

void SharpScaler::setSize(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  computeTaps(kScreenWidth, width_, columns_);
  computeTaps(kScreenHeight, height_, rows_);
  computeReach(columns_, firstColumn_, endColumn_);
  computeReach(rows_, firstRow_, endRow_);
  rowCache_.resize(3 * static_cast<std::size_t>(width_));
  // A whole multiple of the screen's width repeats each pixel, which has a quicker loop.
  repeat_ = 0;
  if (width_ > 0 && width_ % kScreenWidth == 0) {
    const int factor = width_ / kScreenWidth;
    bool plain = true;
    for (int x = 0; x < width_ && plain; ++x)
      plain = columns_[static_cast<std::size_t>(x)] == ScaleTap{static_cast<std::uint16_t>(x / factor), 0};
    if (plain) repeat_ = factor;
  }
}

void SharpScaler::scaleRow(const Attribute* row, const PaletteLookup& lookup, std::uint32_t* out, int first,
                           int end) const {
  // A run of one attribute across all the columns read (along an outline's level edge, or the
  // background beside it) is one colour throughout, mixed or not: filled, not looked up pixel
  // by pixel.
  const ScaleTap& last = columns_[static_cast<std::size_t>(end - 1)];
  const int from = columns_[static_cast<std::size_t>(first)].index;
  const int to = last.index + (last.weight > 0 ? 1 : 0);
  if (to > from && std::memcmp(row + from, row + from + 1, static_cast<std::size_t>(to - from)) == 0) {
    std::fill(out + first, out + end, lookup[row[from]]);
    return;
  }
  // A whole screen pixel's copies at a time: an area that starts or ends inside one is widened
  // to it (the row being made is the picture's whole width).
  if (repeat_ > 1) {
    first -= first % repeat_;
    end += (repeat_ - end % repeat_) % repeat_;
  }
  switch (repeat_) {
    case 1: repeatPixels<1>(row, lookup, out, first, end); return;
    case 2: repeatPixels<2>(row, lookup, out, first, end); return;
    case 3: repeatPixels<3>(row, lookup, out, first, end); return;
    case 4: repeatPixels<4>(row, lookup, out, first, end); return;
    default: break;
  }
  // Screen column by screen column: the run of picture columns that read it alone is filled
  // with its colour, and a column straddling it and the next is mixed.
  for (int x = first; x < end;) {
    const ScaleTap tap = columns_[static_cast<std::size_t>(x)];
    const std::uint32_t colour = lookup[row[tap.index]];
    if (tap.weight != 0) {
      out[x++] = mixColours(colour, lookup[row[tap.index + 1]], tap.weight);
      continue;
    }
    const int runEnd = std::min(end, firstColumn_[static_cast<std::size_t>(tap.index) + 1]);
    std::fill(out + x, out + runEnd, colour);
    x = runEnd;
  }
}

const std::uint32_t* SharpScaler::scaledRow(const Screen& screen, const PaletteLookup& lookup, int y, int first,
                                            int end) {
  for (const CachedRow& cached : cache_)
    if (cached.y == y) return cached.colours;
  // Rows are asked for in rising order, so the lower cached row is no longer needed.
  CachedRow& slot = cache_[0].y < cache_[1].y ? cache_[0] : cache_[1];
  std::uint32_t* out = rowCache_.data() + (&slot - cache_) * width_;
  scaleRow(screen.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth, lookup, out, first, end);
  slot = {y, out};
  return out;
}

void SharpScaler::scale(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels) {
  scaleRect(screen, lookup, out, pitchPixels, kWholeScreen);
}

PixelRect SharpScaler::outputOf(const PixelRect& rect) const {
  if (rect.empty() || width_ == 0 || height_ == 0) return {};
  const int x0 = firstColumn_[static_cast<std::size_t>(rect.x)];
  const int x1 = endColumn_[static_cast<std::size_t>(rect.right())];
  const int y0 = firstRow_[static_cast<std::size_t>(rect.y)];
  const int y1 = endRow_[static_cast<std::size_t>(rect.bottom())];
  if (x0 >= x1 || y0 >= y1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect SharpScaler::scaleRect(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels,
                                 const PixelRect& rect) {
  const PixelRect area = outputOf(rect);
  if (area.width > 0)
    scaleArea(screen, lookup, out + static_cast<std::ptrdiff_t>(area.y) * pitchPixels + area.x, pitchPixels, area);
  return area;
}

void SharpScaler::scaleArea(const Screen& screen, const PaletteLookup& lookup, std::uint32_t* out, int pitchPixels,
                            const PixelRect& area) {
  if (area.empty()) return;
  cache_[0] = cache_[1] = CachedRow{};
  const int first = area.x;
  const int end = area.x + area.width;
  // The screen columns the area's pixels read: two screen rows alike there give like rows.
  const ScaleTap& last = columns_[static_cast<std::size_t>(end - 1)];
  const int readFrom = columns_[static_cast<std::size_t>(first)].index;
  const auto readWidth = static_cast<std::size_t>(last.index + (last.weight > 0 ? 1 : 0) - readFrom + 1);
  const auto alike = [&](int y1, int y2) {
    const Attribute* a = &screen.pixels[static_cast<std::size_t>(y1 * kScreenWidth + readFrom)];
    const Attribute* b = &screen.pixels[static_cast<std::size_t>(y2 * kScreenWidth + readFrom)];
    // An upright edge reads two or three columns: a call to the library's compare costs more.
    constexpr std::size_t kShort = 8;
    if (readWidth > kShort) return std::memcmp(a, b, readWidth) == 0;
    for (std::size_t i = 0; i < readWidth; ++i)
      if (a[i] != b[i]) return false;
    return true;
  };
  // Each row is made in the cache's rows (scaled across, and mixed there with the next screen
  // row where it straddles two) and written out once; a row like the one above it is the same.
  // Where the two screen rows mixed are alike in the columns read (down an outline's upright
  // edge, nearly everywhere) the mix is the row itself, and a screen row like the one the last
  // row was made from needs no making: its colours are the same.
  std::uint32_t* mixed = rowCache_.data() + 2 * static_cast<std::ptrdiff_t>(width_);
  ScaleTap made{0xFFFF, 0};
  int plainRow = -1;  // the screen row `colours` holds enlarged unmixed, or -1
  const std::uint32_t* colours = nullptr;
  for (int y = 0; y < area.height; ++y) {
    ScaleTap tap = rows_[static_cast<std::size_t>(area.y + y)];
    if (!(tap == made)) {
      made = tap;
      if (tap.weight != 0 && alike(tap.index, tap.index + 1)) tap.weight = 0;
      if (tap.weight != 0) {
        colours = scaledRow(screen, lookup, tap.index, first, end);
        const std::uint32_t* lower = scaledRow(screen, lookup, tap.index + 1, first, end);
        mixRows(colours + first, lower + first, tap.weight, mixed + first, area.width);
        colours = mixed;
        plainRow = -1;
      } else if (plainRow < 0 || !alike(plainRow, tap.index)) {
        colours = scaledRow(screen, lookup, tap.index, first, end);
        plainRow = tap.index;
      }
    }
    writeRow(colours + first, out + static_cast<std::ptrdiff_t>(y) * pitchPixels, area.width);
  }
}

}  // namespace boxel
