// What the console records as changed: the rectangles each operation must mark (edges clipped
// at the border, text cells, the scroll, clears and register changes), the record's joining
// when it fills, and that presenting only the recorded parts gives exactly the picture that
// scaling the whole screen gives, after any sequence of operations and presents.

#include "console/damage.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/text.h"
#include "host/picture/palette_lookup.h"
#include "host/picture/rect_batch.h"
#include "host/picture/sharp_scaler.h"
#include "support/console_fixture.h"

namespace boxel {

// Rectangles are written here, and printed, by their corners: {x0, y0, x1, y1}.
void PrintTo(const PixelRect& r, std::ostream* out) {
  *out << "{" << r.x << "," << r.y << "," << r.right() << "," << r.bottom() << "}";
}

namespace {

std::string text(const PixelRect& r) { return testing::PrintToString(r); }

// Pixels x0 <= x < x1, y0 <= y < y1.
struct Corners {
  // Corners are half-open, so a rectangle one pixel wide has x1 == x0 + 1, and {0, 0, 0, 0} is the
  // empty rectangle.
  int x0, y0, x1, y1;
  // The conversion is implicit so that brace lists of corners go straight to Damage::add, to
  // rects() and to comparisons with PixelRect, as the tables below rely on.
  operator PixelRect() const { return PixelRect::corners(x0, y0, x1, y1); }  // NOLINT: written as corners
};

// Converts each entry in order, so comparisons against a record's rectangles also check the order
// in which they were kept.
std::vector<PixelRect> rects(const std::vector<Corners>& corners) { return {corners.begin(), corners.end()}; }

// A headless display that wants changes recorded, as the window's does.
class DamageDisplay final : public NullDisplay {
 public:
  // Handing back the member lets the tests read what the console recorded straight from the field
  // after each operation.
  Damage* damageRecord() override { return &damage; }
  Damage damage;
};

struct DamageRig : test::ConsoleRigOn<DamageDisplay> {
  // Entering graphics mode here marks the whole screen, which is why the tests clear the record
  // before the operation they check.
  DamageRig() { console.enterGraphicsMode(); }
};

// Copies the record's rectangles in their kept order, for comparison with an expected list.
std::vector<PixelRect> rectsOf(const Damage& damage) { return {damage.rects().begin(), damage.rects().end()}; }

// One row of the table: an operation and what it must mark; when whole is true the whole screen
// must be marked and marked is left empty.
struct OperationCase {
  const char* name;
  void (*operation)(Console&);
  std::vector<Corners> marked;  // empty: nothing marked
  bool whole = false;
};

// Lines are inclusive at both ends and the screen is 320 by 200: drawLine(10, 20, 30, 20) covers x
// 10..30, so its mark is {10, 20, 31, 21}. Box edges appear in the order the console adds them:
// bottom, top, right, left. Text cells are 8 by 8, so "AB" at the start marks {0, 0, 16, 8}.
const OperationCase kOperations[] = {
    {"horizontal line", [](Console& c) { c.drawLine(10, 20, 30, 20, 5); }, {{10, 20, 31, 21}}},
    {"horizontal line drawn right to left", [](Console& c) { c.drawLine(30, 20, 10, 20, 5); }, {{10, 20, 31, 21}}},
    {"horizontal line clipped at both sides", [](Console& c) { c.drawLine(-5, 0, 400, 0, 5); }, {{0, 0, 320, 1}}},
    {"horizontal line on the last column only",
     [](Console& c) { c.drawLine(319, 199, 330, 199, 5); },
     {{319, 199, 320, 200}}},
    {"horizontal line above the screen", [](Console& c) { c.drawLine(0, -1, 100, -1, 5); }, {}},
    {"horizontal line below the screen", [](Console& c) { c.drawLine(0, 200, 100, 200, 5); }, {}},
    {"horizontal line right of the screen", [](Console& c) { c.drawLine(320, 5, 330, 5, 5); }, {}},
    {"vertical line", [](Console& c) { c.drawLine(7, 30, 7, 3, 5); }, {{7, 3, 8, 31}}},
    {"vertical line clipped at top and bottom",
     [](Console& c) { c.drawLine(319, -10, 319, 250, 5); },
     {{319, 0, 320, 200}}},
    {"vertical line just right of the screen", [](Console& c) { c.drawLine(320, 0, 320, 100, 5); }, {}},
    {"vertical line left of the screen", [](Console& c) { c.drawLine(-1, 0, -1, 100, 5); }, {}},
    {"slanted line: its bounding box", [](Console& c) { c.drawLine(0, 0, 10, 5, 5); }, {{0, 0, 11, 6}}},
    {"slanted line clipped", [](Console& c) { c.drawLine(-10, -10, 5, 5, 5); }, {{0, 0, 6, 6}}},
    {"box: its four edges",
     [](Console& c) { c.drawBox(10, 10, 20, 30, 5); },
     {{10, 30, 21, 31}, {10, 10, 21, 11}, {20, 10, 21, 31}, {10, 10, 11, 31}}},
    {"box across the top left corner: the two edges on the screen",
     [](Console& c) { c.drawBox(-5, -5, 10, 10, 5); },
     {{0, 10, 11, 11}, {10, 0, 11, 11}}},
    {"box wholly off the screen", [](Console& c) { c.drawBox(330, 10, 400, 20, 5); }, {}},
    {"two characters: their cells, joined", [](Console& c) { printText(c, "AB"); }, {{0, 0, 16, 8}}},
    {"a character at row 25, column 40",
     [](Console& c) {
       // Rows and columns count from 1: column 40 starts at x (40 - 1) * 8 = 312 and row 25 at y
       // (25 - 1) * 8 = 192, the last cell of the screen.
       c.cursor().row = 25;
       c.cursor().column = 40;
       printText(c, "Z");
     },
     {{312, 192, 320, 200}}},
    {"a line end on row 24 scrolls rows 1 to 24",
     [](Console& c) {
       // A line end on the last text row scrolls rows 1 to 24 up, which is 24 * 8 = 192 pixel rows
       // from the top.
       c.cursor().row = 24;
       lineEnd(c);
     },
     {{0, 0, 320, 192}}},
    {"a line end above row 24 changes nothing", [](Console& c) { lineEnd(c); }, {}},
    {"cursor moves change nothing", [](Console& c) { moveTextCursor(c, 5, 5, 1); }, {}},
    {"clear", [](Console& c) { c.clearScreen(); }, {}, true},
    {"one palette register", [](Console& c) { c.setPaletteEntry(3, 0x010203); }, {}, true},
    {"all palette registers",
     [](Console& c) {
       // An all-zero table loaded from register 0 still counts as a change of every register.
       std::array<ColourValue, 256> table{};
       c.loadPalette(table, 0);
     },
     {},
     true},
    {"entering the graphics screen", [](Console& c) { c.enterGraphicsMode(); }, {}, true},
    {"leaving it", [](Console& c) { c.leaveGraphicsMode(); }, {}, true},
};

TEST(ConsoleDamage, EachOperationMarksExactlyWhatItChanged) {
  for (const OperationCase& entry : kOperations) {
    // Each case gets its own rig, so neither the marks nor the generation count of one case carry
    // into the next.
    auto rig = std::make_unique<DamageRig>();
    rig->display.damage.clear();
    const auto before = rig->screen.generation;
    entry.operation(rig->console);
    const Damage& damage = rig->display.damage;
    EXPECT_EQ(damage.whole(), entry.whole) << entry.name;
    // A whole-screen record lists no rectangles worth comparing, so only partial records are
    // checked rectangle by rectangle.
    if (!entry.whole) {
      EXPECT_EQ(rectsOf(damage), rects(entry.marked)) << entry.name;
    }
    // A display that looks at generations alone sees a change exactly when something is marked.
    EXPECT_EQ(rig->screen.generation != before, entry.whole || !entry.marked.empty()) << entry.name;
  }
}

TEST(ConsoleDamage, AHeadlessDisplayGetsNothingRecorded) {
  test::ConsoleRig rig;
  // A plain rig's display has no record, yet drawing must still reach the screen's pixels.
  EXPECT_EQ(rig.display.damageRecord(), nullptr);
  rig.console.enterGraphicsMode();
  rig.console.drawBox(1, 1, 50, 50, 3);  // must not fail for want of a record
  EXPECT_EQ(rig.screen.at(1, 1), 3);
}

// The scan of two screens for what differs: the smallest rectangle holding every changed pixel,
// the screen's first and last pixels included.
TEST(ChangedRect, HoldsEveryPixelThatDiffersAndNoMore) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 2>> changed;  // x, y
    Corners expected;
  };
  // Two pixels at (300, 10) and (5, 150) give x 5 to 300 and y 10 to 150, so corners {5, 10, 301,
  // 151}; no change at all gives the empty rectangle.
  const Case cases[] = {
      {"nothing changed", {}, {0, 0, 0, 0}},
      {"the first pixel", {{0, 0}}, {0, 0, 1, 1}},
      {"the last pixel", {{319, 199}}, {319, 199, 320, 200}},
      {"two pixels: the box between them", {{300, 10}, {5, 150}}, {5, 10, 301, 151}},
      {"a row's first and last pixels", {{0, 7}, {319, 7}}, {0, 7, 320, 8}},
  };
  for (const Case& entry : cases) {
    auto before = std::make_unique<ScreenPixels>();
    auto now = std::make_unique<ScreenPixels>();
    // Both screens start equal at colour 3, so only the pixels listed in a case, set to 4, differ.
    before->fill(3);
    *now = *before;
    // The screen is stored row by row, so pixel (x, y) sits at y * kScreenWidth + x.
    for (const auto& [x, y] : entry.changed)
      (*now)[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = 4;
    EXPECT_EQ(changedRect(*before, *now), PixelRect(entry.expected)) << entry.name;
  }
}

// Every pixel of every rectangle in `added` lies in one of the record's rectangles.
void expectCovers(const Damage& damage, const std::vector<PixelRect>& added) {
  // A whole-screen record covers every pixel, so there is nothing to check.
  if (damage.whole()) return;
  for (const PixelRect& rect : added)
    for (int y = rect.y; y < rect.bottom(); ++y)
      for (int x = rect.x; x < rect.right(); ++x) {
        bool covered = false;
        for (const PixelRect& kept : damage.rects())
          covered = covered || (x >= kept.x && x < kept.right() && y >= kept.y && y < kept.bottom());
        // ASSERT returns from this helper at the first lost pixel, rather than reporting every
        // pixel of a lost rectangle.
        ASSERT_TRUE(covered) << "pixel " << x << "," << y << " of " << text(rect) << " was lost";
      }
}

TEST(DamageRecord, AnEdgeDrawnAgainOnePixelAlongJoinsWithoutWaste) {
  Damage damage;
  // Ten one-row rectangles stacked from y 50 to 59 must merge into the single 100 by 10 rectangle
  // they fill exactly, with no pixel outside them.
  for (int y = 50; y < 60; ++y) damage.add(Corners{20, y, 120, y + 1});
  EXPECT_EQ(rectsOf(damage), rects({{20, 50, 120, 60}}));
  // A rectangle lying wholly inside one already kept must leave the record unchanged.
  damage.add(Corners{30, 52, 40, 55});  // inside
  EXPECT_EQ(rectsOf(damage), rects({{20, 50, 120, 60}}));
}

TEST(DamageRecord, AFullRecordJoinsAndAHalfScreenBecomesTheWholeScreen) {
  // A fixed seed makes every round the same on each run.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Damage damage;
    std::vector<PixelRect> added;
    const int count = 1 + static_cast<int>(random() % 120);
    for (int i = 0; i < count; ++i) {
      const int x0 = static_cast<int>(random() % 320), y0 = static_cast<int>(random() % 200);
      // Every third rectangle may stretch to the right border, since x1 can reach x0 + 1 + (319 -
      // x0) = 320; the rest are 1 to 3 pixels wide. Heights are chosen the same way, shifted by
      // one.
      const int x1 = x0 + 1 + static_cast<int>(random() % (i % 3 == 0 ? 320 - x0 : 3));
      const int y1 = y0 + 1 + static_cast<int>(random() % (i % 3 == 1 ? 200 - y0 : 3));
      added.push_back(Corners{x0, y0, x1, y1});
      damage.add(added.back());
      // The record must stay within its capacity after every single add, not only at the end.
      ASSERT_LE(damage.rects().size(), static_cast<std::size_t>(Damage::kCapacity));
    }
    expectCovers(damage, added);
    int area = 0;
    for (const PixelRect& rect : damage.rects()) area += rect.area();
    // A partial record of several rectangles must cover at most 32000 of the 64000 screen pixels.
    if (!damage.whole() && damage.rects().size() > 1) {
      EXPECT_LE(area, kScreenWidth * kScreenHeight / 2);
    }
    const int most = 1 + static_cast<int>(random() % 8);
    // Squeezing the record to 1 to 8 rectangles may only grow what is covered, never drop a pixel.
    damage.reduceTo(most);
    ASSERT_LE(damage.rects().size(), static_cast<std::size_t>(most));
    expectCovers(damage, added);
  }
}

// Rectangles joined for sending: those whose union wastes at most the limit become one, the
// others stay as they were, in their order, and every pixel given is still covered.
TEST(RectBatch, JoinsOnlyWhatWastesLittleAndCoversEverything) {
  struct Case {
    const char* name;
    std::vector<Corners> given;
    int wasteLimit;
    std::vector<Corners> sent;
  };
  // In the first case the union is 12 by 554, or 6648 pixels, against 2 * 6 * 550 = 6600 given, so
  // 48 are wasted: joined under a limit of 64, kept apart under 8. In the runs case {0, 10, 20,
  // 16} and {22, 10, 40, 16} waste 12 pixels and join in the first one's place.
  const std::vector<Case> cases{
      {"an edge's enlargement and the next pass's beside it (48 pixels wasted)",
       {{100, 50, 106, 600}, {106, 54, 112, 604}},
       64,
       {{100, 50, 112, 604}}},
      {"the same two with too small a limit",
       {{100, 50, 106, 600}, {106, 54, 112, 604}},
       8,
       {{100, 50, 106, 600}, {106, 54, 112, 604}}},
      {"the two sides of a box stay apart",
       {{100, 50, 106, 600}, {900, 50, 906, 600}},
       2048,
       {{100, 50, 106, 600}, {900, 50, 906, 600}}},
      {"runs of one row, joined into the first kept",
       {{0, 10, 20, 16}, {500, 300, 520, 306}, {22, 10, 40, 16}},
       64,
       {{0, 10, 40, 16}, {500, 300, 520, 306}}},
      {"one inside another", {{10, 10, 50, 50}, {20, 20, 30, 30}}, 0, {{10, 10, 50, 50}}},
      {"none", {}, 2048, {}},
  };
  for (const Case& entry : cases) {
    std::vector<PixelRect> joined = rects(entry.given);
    // joinNeighbours rewrites the vector in place and returns how many rectangles remain at its
    // front; the rest is cut away.
    const int left = joinNeighbours(joined, entry.wasteLimit);
    joined.resize(static_cast<std::size_t>(left));
    EXPECT_EQ(joined, rects(entry.sent)) << entry.name;
  }
}

// One random operation of the console, of the kinds the program uses and a few it does not.
void randomOperation(Console& console, std::mt19937& random) {
  // Coordinates run from -20 to size + 19, so edges off every side of the screen are drawn as
  // well.
  auto coordinate = [&](int size) { return static_cast<std::int16_t>(static_cast<int>(random() % (size + 40)) - 20); };
  const auto colour = static_cast<std::int16_t>(random() % 256);
  // Of 20 outcomes, 15 draw a box; a clear happens only on 1 in 8 of outcome 3, about once in 160
  // operations, so most presents stay partial.
  switch (random() % 20) {
    // The mask keeps each byte of the colour between 0 and 63.
    case 0: console.setPaletteEntry(static_cast<std::int16_t>(random() % 256), random() & 0x3F3F3F); break;
    case 1: printText(console, "Ab!"); break;
    case 2:
      console.cursor().row = 24;
      lineEnd(console);
      break;
    case 3:
      if (random() % 8 == 0) console.clearScreen();
      break;
    case 4: console.drawLine(coordinate(320), coordinate(200), coordinate(320), coordinate(200), colour); break;
    default: console.drawBox(coordinate(320), coordinate(200), coordinate(320), coordinate(200), colour); break;
  }
}

TEST(DamagePresent, ScalingOnlyTheRecordedPartsGivesTheWholePicture) {
  // Picture sizes of windows and screens: whole factors, 4:3 shapes with mixed rows, odd sizes.
  const std::array<std::array<int, 2>, 5> sizes{{{640, 480}, {1440, 1080}, {1280, 960}, {1000, 750}, {333, 211}}};
  std::mt19937 random(12345);
  for (const auto& size : sizes) {
    auto rig = std::make_unique<DamageRig>();
    SharpScaler scaler;
    scaler.setSize(size[0], size[1]);
    const std::size_t pixels = static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]);
    std::vector<std::uint32_t> shown(pixels, 0), expected(pixels, 0);
    PaletteLookup lookup{};
    buildPaletteLookup(rig->screen.palette, lookup);
    // The picture starts as a full scale of the screen, and the record is cleared so each present
    // covers only what changed since.
    scaler.scale(rig->screen, lookup, shown.data(), size[0]);
    rig->display.damage.clear();
    for (int present = 0; present < 150; ++present) {
      // Zero operations may be chosen, which tests a present with an empty record.
      const int operations = static_cast<int>(random() % 12);
      for (int i = 0; i < operations; ++i) randomOperation(rig->console, random);
      Damage& damage = rig->display.damage;
      damage.reduceTo(1 + static_cast<int>(random() % 8));
      // The lookup is rebuilt every present because a palette change alters every picture pixel;
      // the record then holds the whole screen.
      buildPaletteLookup(rig->screen.palette, lookup);
      for (const PixelRect& rect : damage.rects()) scaler.scaleRect(rig->screen, lookup, shown.data(), size[0], rect);
      damage.clear();
      // A full scale of the current screen is the reference the partial presents must match pixel
      // for pixel.
      scaler.scale(rig->screen, lookup, expected.data(), size[0]);
      ASSERT_EQ(shown, expected) << size[0] << "x" << size[1] << ", present " << present;
    }
  }
}

TEST(DamagePresent, ScaledRectanglesReachExactlyThePicturePixelsThatReadTheirScreenPixels) {
  SharpScaler scaler;
  scaler.setSize(1000, 750);
  // The whole screen must reach the whole picture and an empty rectangle no picture pixel.
  EXPECT_EQ(scaler.outputOf(kWholeScreen), (PixelRect{0, 0, 1000, 750}));
  EXPECT_EQ(scaler.outputOf(PixelRect{}), PixelRect{});
  for (const PixelRect rect : rects({{0, 0, 1, 1}, {319, 199, 320, 200}, {100, 50, 101, 90}})) {
    const PixelRect out = scaler.outputOf(rect);
    for (int x = 0; x < 1000; ++x) {
      // Each picture column reads screen column tap.index, and also the next one when its weight
      // is above zero; it is affected by the rectangle exactly when one of those columns lies in
      // it, and outputOf must give exactly those columns.
      const ScaleTap tap = scaler.columns()[static_cast<std::size_t>(x)];
      const bool reads = tap.index < rect.right() && tap.index + (tap.weight > 0 ? 1 : 0) >= rect.x;
      EXPECT_EQ(reads, x >= out.x && x < out.x + out.width) << text(rect) << " column " << x;
    }
    for (int y = 0; y < 750; ++y) {
      const ScaleTap tap = scaler.rows()[static_cast<std::size_t>(y)];
      // Rows follow the same rule as columns, using the row taps and the rectangle's top and
      // bottom.
      const bool reads = tap.index < rect.bottom() && tap.index + (tap.weight > 0 ? 1 : 0) >= rect.y;
      EXPECT_EQ(reads, y >= out.y && y < out.y + out.height) << text(rect) << " row " << y;
    }
  }
}

}  // namespace
}  // namespace boxel
