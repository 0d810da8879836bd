#include "palette/palette_table.h"

namespace boxel {
namespace {

// One level of a ramp: either 0 throughout, or the ramp's step plus an offset.
struct Level {
  bool followsStep;
  std::int16_t offset;
  constexpr std::int32_t at(std::int16_t step) const { return followsStep ? step + offset : 0; }
};
constexpr Level kOff{false, 0};
constexpr Level plus(std::int16_t offset) { return {true, offset}; }

struct Ramp {
  int count;
  Level red, green, blue;
};

// Blue, cyan, green, yellow, red, purple, sea green, slate blue, rose, indigo and grey; the
// offsets keep every level between 3 and 55.
constexpr std::array<Ramp, 11> kRamps{{
    {20, kOff, kOff, plus(13)},
    {20, kOff, plus(13), plus(13)},
    {20, kOff, plus(13), kOff},
    {20, plus(13), plus(13), kOff},
    {20, plus(13), kOff, kOff},
    {20, plus(13), plus(2), plus(13)},
    {20, plus(4), plus(12), plus(9)},
    {20, plus(2), plus(4), plus(9)},
    {20, plus(9), plus(2), plus(3)},
    {20, plus(1), plus(2), plus(12)},
    {21, plus(13), plus(13), plus(13)},
}};

constexpr int rampEntries() {
  int total = 0;
  for (const Ramp& ramp : kRamps) total += ramp.count;
  return total;
}
static_assert(rampEntries() == PaletteTable::kLastRampEntry);

constexpr int kStripes = 256;
constexpr std::int16_t kStripeTop = 1;
constexpr std::int16_t kStripeBottom = 320;  // clipped to the screen's last row

}  // namespace

void buildPaletteTable(PaletteTable& table) {
  std::size_t entry = 1;
  bool firstRamp = true;
  for (const Ramp& ramp : kRamps) {
    if (!firstRamp) table.rampStep = 0;
    firstRamp = false;
    for (int n = 0; n < ramp.count; ++n, ++entry) {
      table.rampStep = static_cast<std::int16_t>(table.rampStep + 2);
      const std::int32_t value =
          ramp.red.at(table.rampStep) + 256 * ramp.green.at(table.rampStep) + 65536 * ramp.blue.at(table.rampStep);
      table.entries[entry] = static_cast<ColourValue>(value);
    }
  }
}

void loadPaletteTable(Console& console, const PaletteTable& table) { console.loadPalette(table.entries, 1); }

void showPaletteTestPattern(Console& console) {
  console.clearScreen();
  for (std::int16_t x = 1; x <= kStripes; ++x) console.drawLine(x, kStripeTop, x, kStripeBottom, x);
  console.waitKey();
}

}  // namespace boxel
