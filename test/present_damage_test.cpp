// The window's processor presenter on SDL's dummy video driver: after any sequence of console
// operations and presents, the window's pixel buffer holds exactly the picture of the whole
// screen, although each present scaled and sent only what the console recorded as changed; a
// present with nothing changed draws nothing.
#include <SDL.h>
#include <gtest/gtest.h>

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
    for (int x = 0; x < picture.width; ++x)
      ASSERT_EQ(row[x] & 0xFFFFFFu, expected[static_cast<std::size_t>(y * picture.width + x)] & 0xFFFFFFu)
          << when << " " << step << ": pixel " << x << "," << y;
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

}  // namespace
}  // namespace boxel
