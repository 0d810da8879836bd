#include <array>

#include "console/screen.h"

namespace boxel {
namespace {

// Registers 32 to 247: nine blocks of 24 hues. Each block runs once round the colour circle
// using five levels of one intensity and saturation; a hue is three indices into those levels.
struct HueLevels {
  std::uint8_t red, green, blue;
};
constexpr std::array<HueLevels, 24> kHueCircle = {{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};
// High, medium and low intensity, each at high, medium and low saturation.
constexpr std::uint8_t kBlockLevels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};
// Registers 0 to 15: the sixteen text colours.
constexpr std::array<Rgb6, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};
// Registers 16 to 31: grey from black to white.
constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

std::array<Rgb6, 256> buildDefaultPalette() {
  std::array<Rgb6, 256> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = kTextColours[i];
  for (int i = 0; i < 16; ++i) palette[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  for (int block = 0; block < 9; ++block) {
    for (int hue = 0; hue < 24; ++hue) {
      const auto& levels = kBlockLevels[block];
      const auto& h = kHueCircle[hue];
      palette[32 + block * 24 + hue] = {levels[h.red], levels[h.green], levels[h.blue]};
    }
  }
  return palette;  // 248 to 255 stay black
}

}  // namespace

const std::array<Rgb6, 256>& defaultVgaPalette() {
  static const std::array<Rgb6, 256> palette = buildDefaultPalette();
  return palette;
}

}  // namespace boxel
