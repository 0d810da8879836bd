// The eleven colour ramps, the registers they are loaded into, and the stripes of the palette
// test pattern.

#include "palette/palette_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/console_fixture.h"

namespace boxel {
namespace {

using test::ConsoleRig;
using test::NoKeyQueued;

// Red goes in the low byte, green times 256, blue times 65536, so rgb(0, 53, 53) = 53 * 256 + 53 *
// 65536; the plain numbers below pack the same way, for example 983040 = 15 * 65536, which is blue
// 15.
constexpr ColourValue rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red + 256 * green + 65536 * blue;
}

struct EntryCase {
  int index;
  ColourValue value;
};
// Names a failing case by its entry index alone rather than by its bytes.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << "entry " << c.index; }

class PaletteEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PaletteEntry, HoldsItsRampShade) {
  PaletteTable table;
  buildPaletteTable(table);
  EXPECT_EQ(table.entries[static_cast<std::size_t>(GetParam().index)], GetParam().value);
}

// Each ramp's first and last entry is checked; a ramp rising by 2 from 15 reaches 15 + 2 * 19 = 53
// at its twentieth entry, as entries 1 to 20 do in blue.
INSTANTIATE_TEST_SUITE_P(Ramps, PaletteEntry,
                         ::testing::Values(EntryCase{0, 0}, EntryCase{1, 983040}, EntryCase{16, 2949120},
                                           EntryCase{20, 3473408}, EntryCase{21, 986880}, EntryCase{40, rgb(0, 53, 53)},
                                           EntryCase{41, rgb(0, 15, 0)}, EntryCase{61, rgb(15, 15, 0)},
                                           EntryCase{81, rgb(15, 0, 0)}, EntryCase{100, rgb(53, 0, 0)},
                                           EntryCase{101, 984079}, EntryCase{120, rgb(53, 42, 53)},
                                           EntryCase{121, rgb(6, 14, 11)}, EntryCase{141, rgb(4, 6, 11)},
                                           EntryCase{161, rgb(11, 4, 5)}, EntryCase{180, rgb(49, 42, 43)},
                                           EntryCase{181, rgb(3, 4, 14)}, EntryCase{200, rgb(41, 42, 52)},
                                           EntryCase{201, 986895}, EntryCase{221, 3618615}));

TEST(PaletteTable, EntriesAfterTheRampsStayBlackAndTheStepEndsAt42) {
  PaletteTable table;
  buildPaletteTable(table);
  // Entries 222 to 256 are read, so the table holds at least 257 entries, with nothing after the
  // last ramp.
  for (int index = 222; index <= 256; ++index) EXPECT_EQ(table.entries[static_cast<std::size_t>(index)], 0u) << index;
  EXPECT_EQ(table.rampStep, 42);
}

// Within each ramp every non-zero level rises by exactly 2 from one entry to the next.
TEST(PaletteTable, EachRampRisesByTwoLevels) {
  PaletteTable table;
  buildPaletteTable(table);
  // The trailing 222 is only a bound, so the last ramp runs from 201 to 221, 21 entries, while
  // every other ramp has 20; 15 + 2 * 20 = 55 at entry 221.
  const int firstOfRamp[] = {1, 21, 41, 61, 81, 101, 121, 141, 161, 181, 201, 222};
  for (int ramp = 0; ramp < 11; ++ramp)
    for (int entry = firstOfRamp[ramp] + 1; entry < firstOfRamp[ramp + 1]; ++entry) {
      const Rgb6 before = levelsOf(table.entries[static_cast<std::size_t>(entry - 1)]);
      const Rgb6 now = levelsOf(table.entries[static_cast<std::size_t>(entry)]);
      for (auto level : {&Rgb6::red, &Rgb6::green, &Rgb6::blue}) {
        // A level that is zero at the start of a ramp must stay zero throughout it.
        if (before.*level == 0)
          EXPECT_EQ(now.*level, 0) << "entry " << entry;
        else
          EXPECT_EQ(now.*level, before.*level + 2) << "entry " << entry;
      }
    }
}

class PaletteOnScreen : public ::testing::Test {
 protected:
  // Every test here starts with the console already in graphics mode.
  void SetUp() override { rig->console.enterGraphicsMode(); }
  std::unique_ptr<ConsoleRig> rig = std::make_unique<ConsoleRig>();
};

// Loading is shifted by one: entry 0 is never loaded and entry 256 lands in register 255.
TEST_F(PaletteOnScreen, LoadingShowsEntryKPlusOneInRegisterK) {
  PaletteTable table;
  buildPaletteTable(table);
  loadPaletteTable(rig->console, table);
  const auto& palette = rig->screen.palette;
  EXPECT_EQ(palette[0], (Rgb6{0, 0, 15}));
  EXPECT_EQ(palette[15], (Rgb6{0, 0, 45}));
  EXPECT_EQ(palette[19], (Rgb6{0, 0, 53}));
  EXPECT_EQ(palette[20], (Rgb6{0, 15, 15}));
  EXPECT_EQ(palette[199], (Rgb6{41, 42, 52}));
  EXPECT_EQ(palette[200], (Rgb6{15, 15, 15}));
  EXPECT_EQ(palette[220], (Rgb6{55, 55, 55}));
  // Registers 221 to 255 come from entries 222 to 256 and so stay black.
  for (int k = 221; k <= 255; ++k) EXPECT_EQ(palette[static_cast<std::size_t>(k)], Rgb6{}) << k;
  for (int k = 0; k <= 255; ++k)
    EXPECT_EQ(palette[static_cast<std::size_t>(k)], levelsOf(table.entries[static_cast<std::size_t>(k + 1)])) << k;
}

TEST_F(PaletteOnScreen, TestPatternDrawsStripesOneToTwoFiftySixAndWaitsForAKey) {
  // Filling every pixel with 77 makes any pixel the pattern leaves undrawn show up.
  for (auto& pixel : rig->screen.pixels) pixel = 77;  // whatever stood before is cleared
  // One key is queued so that the pattern's wait for a key returns.
  rig->typeKeys(1);
  // Row 9 lets the reset to row 1 show that the screen was cleared.
  rig->console.cursor().row = 9;
  showPaletteTestPattern(rig->console);
  EXPECT_TRUE(rig->keys.empty()) << "one key was awaited";
  EXPECT_EQ(rig->console.cursor().row, 1) << "the pattern starts with clearing the screen";

  struct Stripe {
    int x;
    Attribute attribute;
  };
  // Column x for x below 256 carries attribute x from row 1 down; columns from 256 on and all of
  // row 0 hold 0.
  for (Stripe stripe : {Stripe{0, 0}, Stripe{1, 1}, Stripe{15, 15}, Stripe{220, 220}, Stripe{221, 221},
                        Stripe{255, 255}, Stripe{256, 0}, Stripe{257, 0}, Stripe{319, 0}}) {
    EXPECT_EQ(rig->screen.at(stripe.x, 0), 0) << "row 0 stays background, x " << stripe.x;
    for (int y = 1; y < kScreenHeight; ++y)
      ASSERT_EQ(rig->screen.at(stripe.x, y), stripe.attribute) << "x " << stripe.x << " y " << y;
  }
  for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(rig->screen.at(x, 0), 0) << x;
}

TEST_F(PaletteOnScreen, TestPatternWaitsWhenNoKeyHasBeenTyped) {
  // With no key queued the wait throws NoKeyQueued, and pixel (100, 100) already holds 100, so the
  // stripes are drawn before the wait.
  EXPECT_THROW(showPaletteTestPattern(rig->console), NoKeyQueued);
  EXPECT_EQ(rig->screen.at(100, 100), 100) << "the stripes stand while the key is awaited";
}

}  // namespace
}  // namespace boxel
