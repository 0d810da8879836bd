#include "host/picture/sharp_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace boxel {
namespace {

// The sizes a window or screen gives: output pixels along a 320- or 200-pixel axis.
struct Axis {
  int inputs;
  int outputs;
};
const Axis kAxes[] = {{320, 640}, {200, 480},  {200, 240}, {320, 1440}, {200, 1080},
                      {200, 768}, {320, 1024}, {200, 600}, {320, 320},  {200, 211}};

TEST(ScaleTaps, EveryScreenPixelIsEquallyWideWithAtMostOneMixedPixelAtEachEdge) {
  for (const Axis axis : kAxes) {
    std::vector<ScaleTap> taps;
    computeTaps(axis.inputs, axis.outputs, taps);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(axis.outputs));
    std::vector<double> coverage(static_cast<std::size_t>(axis.inputs), 0.0);
    std::vector<int> solid(static_cast<std::size_t>(axis.inputs), 0);
    std::vector<int> mixedAfter(static_cast<std::size_t>(axis.inputs), 0);
    int previous = 0;
    for (const ScaleTap tap : taps) {
      ASSERT_GE(tap.index, previous) << "taps run backwards";
      previous = tap.index;
      ASSERT_LT(tap.index + (tap.weight > 0 ? 1 : 0), axis.inputs);
      coverage[tap.index] += (256 - tap.weight) / 256.0;
      if (tap.weight > 0) {
        coverage[tap.index + 1u] += tap.weight / 256.0;
        ++mixedAfter[tap.index];
      } else {
        ++solid[tap.index];
      }
    }
    const double ratio = static_cast<double>(axis.outputs) / axis.inputs;
    for (int i = 0; i < axis.inputs; ++i) {
      EXPECT_NEAR(coverage[static_cast<std::size_t>(i)], ratio, 0.5)
          << axis.outputs << " for " << axis.inputs << " at " << i;
      EXPECT_GE(solid[static_cast<std::size_t>(i)], static_cast<int>(ratio) - 1) << axis.outputs << " at " << i;
      EXPECT_LE(mixedAfter[static_cast<std::size_t>(i)], 1) << axis.outputs << " at " << i;
    }
  }
}

TEST(ScaleTaps, WholeMultiplesRepeatPixelsWithoutMixing) {
  std::vector<ScaleTap> taps;
  computeTaps(320, 640, taps);
  for (int x = 0; x < 640; ++x)
    EXPECT_EQ(taps[static_cast<std::size_t>(x)], (ScaleTap{static_cast<std::uint16_t>(x / 2), 0}));
  computeTaps(200, 800, taps);
  for (int y = 0; y < 800; ++y)
    EXPECT_EQ(taps[static_cast<std::size_t>(y)], (ScaleTap{static_cast<std::uint16_t>(y / 4), 0}));
}

TEST(MixColours, WeightsTheTwoColours) {
  EXPECT_EQ(mixColours(0xFF000000u, 0xFFFFFFFFu, 0), 0xFF000000u);
  EXPECT_EQ(mixColours(0xFF000000u, 0xFFFFFFFFu, 256), 0xFFFFFFFFu);
  EXPECT_EQ(mixColours(0xFF000000u, 0xFFFF8040u, 128), 0xFF7F4020u);
  EXPECT_EQ(mixColours(0xFF102030u, 0xFF102030u, 77), 0xFF102030u);
}

class ScalerPicture : public testing::Test {
 protected:
  void SetUp() override {
    // Attributes that differ from each neighbour, and registers that are all distinct colours.
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) screen_.at(x, y) = static_cast<Attribute>((x * 7 + y * 13) & 0xFF);
    for (int k = 0; k < 256; ++k)
      screen_.palette[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k & 63),
                                                      static_cast<std::uint8_t>((k * 3) & 63),
                                                      static_cast<std::uint8_t>(63 - (k & 63))};
    buildPaletteLookup(screen_.palette, lookup_);
  }
  // One output pixel worked out from the taps alone.
  std::uint32_t expectedAt(const SharpScaler& scaler, int x, int y) const { return expectedOn(screen_, scaler, x, y); }
  std::uint32_t expectedOn(const Screen& screen, const SharpScaler& scaler, int x, int y) const {
    const ScaleTap column = scaler.columns()[static_cast<std::size_t>(x)];
    const ScaleTap row = scaler.rows()[static_cast<std::size_t>(y)];
    auto across = [&](int sy) {
      const std::uint32_t left = lookup_[screen.at(column.index, sy)];
      return column.weight == 0 ? left : mixColours(left, lookup_[screen.at(column.index + 1, sy)], column.weight);
    };
    const std::uint32_t upper = across(row.index);
    return row.weight == 0 ? upper : mixColours(upper, across(row.index + 1), row.weight);
  }

  static inline Screen screen_;
  PaletteLookup lookup_{};
};

TEST_F(ScalerPicture, EveryOutputPixelComesFromItsTaps) {
  const Axis sizes[] = {{640, 480}, {1440, 1080}, {320, 240}, {1024, 768}, {200, 150}, {319, 211}};
  for (const Axis size : sizes) {
    SharpScaler scaler;
    scaler.setSize(size.inputs, size.outputs);
    const int pitch = size.inputs + 3;  // the gap after each row stays untouched
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(size.outputs),
                                   0x12345678u);
    scaler.scale(screen_, lookup_, out.data(), pitch);
    int wrong = 0;
    for (int y = 0; y < size.outputs; ++y) {
      for (int x = 0; x < size.inputs; ++x)
        if (out[static_cast<std::size_t>(y * pitch + x)] != expectedAt(scaler, x, y)) ++wrong;
      EXPECT_EQ(out[static_cast<std::size_t>(y * pitch + size.inputs)], 0x12345678u);
    }
    EXPECT_EQ(wrong, 0) << size.inputs << "x" << size.outputs;
  }
}

// Areas packed one after another, each its own width the row pitch, as the staging segment of
// the X11 presenter holds them: each area's pixels are the whole picture's at those places,
// also where an area starts or ends inside an enlarged screen pixel, and nothing past the last
// area is written.
TEST_F(ScalerPicture, PackedAreasHoldTheWholePicturesPixels) {
  const Axis sizes[] = {{640, 480}, {1440, 1080}, {1280, 960}, {700, 500}};
  for (const Axis size : sizes) {
    SharpScaler scaler;
    scaler.setSize(size.inputs, size.outputs);
    const PixelRect areas[] = {
        {0, 0, size.inputs, 1},                       // a whole row
        {3, 5, 5, size.outputs - 9},                  // a tall narrow column, off the pixel grid
        {size.inputs - 7, size.outputs - 3, 7, 3},    // the bottom right corner
        {1, 1, 1, 1},                                 // one pixel inside an enlarged one
        {size.inputs / 3, size.outputs / 2, 37, 11},  // anywhere
    };
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(size.inputs) * static_cast<std::size_t>(size.outputs));
    scaler.scale(screen_, lookup_, whole.data(), size.inputs);
    std::size_t packed = 0;
    for (const PixelRect& area : areas) packed += static_cast<std::size_t>(area.area());
    std::vector<std::uint32_t> run(packed + 16, 0x12345678u);
    std::uint32_t* at = run.data();
    for (const PixelRect& area : areas) {
      scaler.scaleArea(screen_, lookup_, at, area.width, area);
      int wrong = 0;
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
          if (at[y * area.width + x] != whole[static_cast<std::size_t>((area.y + y) * size.inputs + area.x + x)])
            ++wrong;
      EXPECT_EQ(wrong, 0) << size.inputs << "x" << size.outputs << " area at " << area.x << "," << area.y;
      at += area.area();
    }
    for (std::size_t i = packed; i < run.size(); ++i) EXPECT_EQ(run[i], 0x12345678u) << i;
  }
}

// A screen of bands of like rows, as outlines make, where one row of each band differs from its
// neighbours in a single column between 100 and 105: tall narrow areas whose columns read, or
// just miss, that column must each show exactly what their taps say, whether the scaler
// makes a row afresh, mixes two, or takes the last row made again.
TEST_F(ScalerPicture, RowsAlikeOnlyInPartAreMadeAsTheirTapsSay) {
  Screen banded;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      banded.at(x, y) = static_cast<Attribute>(((x / 3) * 7 + (y / 5) * 13) & 0xFF);
  for (int y = 2; y < kScreenHeight; y += 5) banded.at(100 + (y / 5) % 6, y) ^= 0x55;
  const Axis sizes[] = {{640, 480}, {1440, 1080}, {1280, 960}, {700, 500}, {320, 200}};
  for (const Axis size : sizes) {
    SharpScaler scaler;
    scaler.setSize(size.inputs, size.outputs);
    std::vector<std::uint32_t> column(static_cast<std::size_t>(3 * size.outputs));
    int wrong = 0;
    for (int x0 = 0; x0 + 3 <= size.inputs; ++x0) {
      const int index = scaler.columns()[static_cast<std::size_t>(x0)].index;
      if (index < 97 || index > 106) continue;
      for (const int width : {1, 3}) {
        const PixelRect area{x0, 0, width, size.outputs};
        scaler.scaleArea(banded, lookup_, column.data(), width, area);
        for (int y = 0; y < size.outputs; ++y)
          for (int x = 0; x < width; ++x)
            wrong += column[static_cast<std::size_t>(y * width + x)] != expectedOn(banded, scaler, x0 + x, y);
      }
    }
    EXPECT_EQ(wrong, 0) << size.inputs << "x" << size.outputs;
  }
}

TEST(SharpScaler, SizeChangesWithinTheReservedRoomKeepTheirStorage) {
  SharpScaler scaler;
  scaler.reserve(1440, 1080);
  scaler.setSize(1440, 1080);
  const ScaleTap* columns = scaler.columns().data();
  const ScaleTap* rows = scaler.rows().data();
  scaler.setSize(640, 480);
  scaler.setSize(1280, 1024);
  EXPECT_EQ(scaler.columns().data(), columns);
  EXPECT_EQ(scaler.rows().data(), rows);
}

}  // namespace
}  // namespace boxel
