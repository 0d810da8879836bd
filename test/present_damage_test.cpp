// The window's processor presenter on SDL's dummy video driver: after any sequence of console
// operations and presents, the window's pixel buffer holds exactly the picture of the whole
// screen, although each present scaled and sent only what the console recorded as changed; a
// present with nothing changed draws nothing, and one that follows outlines draws their edges
// and not the boxes they enclose.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "console/console.h"
#include "console/text.h"
#include "host/picture/palette_lookup.h"
#include "host/picture/present_layout.h"
#include "host/picture/sharp_scaler.h"
#include "host/sdl/sdl_display.h"
#include "support/console_fixture.h"
#include "support/sdl_window.h"

namespace boxel {
namespace {

using test::boxelWindow;

struct WindowRig : test::ConsoleRigOn<SdlDisplay> {
  explicit WindowRig(SdlDisplayOptions options) : ConsoleRigOn({}, options) { console.enterGraphicsMode(); }
  ~WindowRig() { display.restore(); }
};

// The window's buffer against the whole screen scaled afresh into the 4:3 rectangle.
void expectWindowShowsScreen(const Screen& screen, const char* when, int step) {
  SDL_Surface* surface = SDL_GetWindowSurface(boxelWindow());
  ASSERT_NE(surface, nullptr);
  const PixelRect picture = pictureRect(surface->w, surface->h);
  SharpScaler scaler;
  scaler.setSize(picture.width, picture.height);
  PaletteLookup lookup{};
  buildPaletteLookup(screen.palette, lookup);
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(picture.width * picture.height));
  scaler.scale(screen, lookup, expected.data(), picture.width);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                             (picture.y + y) * surface->pitch) +
                      picture.x;
    const std::uint32_t* want = expected.data() + static_cast<std::size_t>(y * picture.width);
    // A plain loop finds the first differing pixel: an assertion per pixel is most of the time
    // this takes (in a sanitizer build, seconds a test).
    int x = 0;
    while (x < picture.width && (row[x] & 0xFFFFFFu) == (want[x] & 0xFFFFFFu)) ++x;
    if (x < picture.width) {
      ASSERT_EQ(row[x] & 0xFFFFFFu, want[x] & 0xFFFFFFu) << when << " " << step << ": pixel " << x << "," << y;
    }
  }
}

class PresentDamage : public testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(PresentDamage, TheWindowAlwaysShowsTheWholeScreenAndAnUnchangedOneIsNotDrawn) {
  for (const SdlDisplayOptions options : {SdlDisplayOptions{true, 2}, SdlDisplayOptions{false, 0}}) {
    auto rig = std::make_unique<WindowRig>(options);
    std::mt19937 random(99);
    for (int step = 0; step < 120; ++step) {
      const int operations = static_cast<int>(random() % 10);
      for (int i = 0; i < operations; ++i) {
        const auto c = [&](int size) {
          return static_cast<std::int16_t>(static_cast<int>(random() % (size + 40)) - 20);
        };
        switch (random() % 16) {
          case 0: rig->console.setPaletteEntry(static_cast<std::int16_t>(random() % 256), random() & 0x3F3F3F); break;
          case 1: printText(rig->console, "Hi"); break;
          case 2:
            rig->console.cursor().row = 24;
            lineEnd(rig->console);
            break;
          default:
            rig->console.drawBox(c(320), c(200), c(320), c(200), static_cast<std::int16_t>(random() % 256));
            break;
        }
      }
      rig->display.present(rig->screen);
      expectWindowShowsScreen(rig->screen, options.windowed ? "window" : "full screen", step);
      if (HasFatalFailure()) return;
    }
    // Nothing changed: the next present leaves the buffer alone.
    SDL_Surface* surface = SDL_GetWindowSurface(boxelWindow());
    const PixelRect picture = pictureRect(surface->w, surface->h);
    auto* corner =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + picture.y * surface->pitch) +
        picture.x;
    *corner = 0x123456;
    rig->display.present(rig->screen);
    EXPECT_EQ(*corner, 0x123456u);
    // A resize draws the whole picture again.
    SDL_SetWindowSize(boxelWindow(), 700, 500);
    rig->display.pumpEvents(rig->keys);
    rig->display.present(rig->screen);
    expectWindowShowsScreen(rig->screen, "after a resize", 0);
  }
}

// A picture pixel no present writes: not a colour the palette's levels give, nor a mix of two.
constexpr std::uint32_t kUntouched = 0x010203;

struct OutlineCase {
  const char* name;
  std::vector<std::array<int, 4>> boxes;  // corners x1, y1, x2, y2
};

// A pass of the drawing: four boxes mirrored about the screen's centre.
std::vector<std::array<int, 4>> mirrored(int x1, int y1, int x2, int y2) {
  return {{160 + x1, 100 + y1, 160 + x2, 100 + y2},
          {160 - x1, 100 + y1, 160 - x2, 100 + y2},
          {160 - x1, 100 - y1, 160 - x2, 100 - y2},
          {160 + x1, 100 - y1, 160 + x2, 100 - y2}};
}

std::vector<std::array<int, 4>> twoPasses() {
  auto boxes = mirrored(30, 20, 110, 80);
  const auto next = mirrored(31, 19, 109, 81);
  boxes.insert(boxes.end(), next.begin(), next.end());
  return boxes;
}

// Every picture pixel that shows a changed screen pixel is drawn anew; every other keeps what
// the buffer held, here a colour no present writes.
TEST_F(PresentDamage, OutlinesAreDrawnEdgeByEdgeNotAsTheBoxesTheyEnclose) {
  const OutlineCase cases[] = {
      {"one box", {{40, 30, 200, 150}}},
      {"a pass of four mirrored boxes", mirrored(20, 15, 120, 90)},
      {"two passes, the second one pixel along", twoPasses()},
  };
  for (const SdlDisplayOptions options : {SdlDisplayOptions{true, 2}, SdlDisplayOptions{false, 0}}) {
    for (const OutlineCase& entry : cases) {
      auto rig = std::make_unique<WindowRig>(options);
      rig->display.present(rig->screen);
      SDL_Surface* surface = SDL_GetWindowSurface(boxelWindow());
      ASSERT_NE(surface, nullptr);
      const PixelRect picture = pictureRect(surface->w, surface->h);
      const auto pixel = [&](int x, int y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                (picture.y + y) * surface->pitch) +
               picture.x + x;
      };
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) *pixel(x, y) = kUntouched;
      const Screen before = rig->screen;
      int colour = 1;
      for (const auto& box : entry.boxes)
        rig->console.drawBox(static_cast<std::int16_t>(box[0]), static_cast<std::int16_t>(box[1]),
                             static_cast<std::int16_t>(box[2]), static_cast<std::int16_t>(box[3]),
                             static_cast<std::int16_t>(colour++));
      rig->display.present(rig->screen);

      SharpScaler scaler;
      scaler.setSize(picture.width, picture.height);
      std::vector<char> shows(static_cast<std::size_t>(picture.width * picture.height), 0);
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
          if (before.at(x, y) == rig->screen.at(x, y)) continue;
          const PixelRect out = scaler.outputOf({x, y, 1, 1});
          for (int oy = out.y; oy < out.bottom(); ++oy)
            for (int ox = out.x; ox < out.right(); ++ox) shows[static_cast<std::size_t>(oy * picture.width + ox)] = 1;
        }
      PaletteLookup lookup{};
      buildPaletteLookup(rig->screen.palette, lookup);
      std::vector<std::uint32_t> expected(static_cast<std::size_t>(picture.width * picture.height));
      scaler.scale(rig->screen, lookup, expected.data(), picture.width);
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * picture.width + x);
          const std::uint32_t want = shows[at] != 0 ? expected[at] & 0xFFFFFFu : kUntouched;
          ASSERT_EQ(*pixel(x, y) & 0xFFFFFFu, want) << entry.name << ", pixel " << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace boxel
