// The SDL display on SDL's dummy video driver: a real window and its pixel buffer, no screen.
#include "host/sdl/sdl_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "host/picture/overlay_text.h"
#include "host/picture/present_layout.h"
#include "support/sdl_window.h"

namespace boxel {
namespace {

using test::boxelWindow;

// Each test selects SDL's dummy video driver and resets a shared screen to black pixels, the
// default palette and graphics mode, then reads the window's surface directly to see what was
// drawn.
class DummyDisplay : public testing::Test {
 protected:
  void SetUp() override {
    // Set before any display opens, so SDL picks the dummy driver; TearDown removes it again.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    screen_.pixels.fill(0);
    screen_.palette = defaultVgaPalette();
    screen_.mode = ScreenMode::Graphics;
    // A new generation marks the screen as changed; a later test shows that a present with an
    // unchanged generation draws nothing.
    ++screen_.generation;
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  // The colour shown at (x, y) of the window, as 0xRRGGBB.
  static std::uint32_t shownAt(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(boxelWindow());
    // Rows are found by the surface pitch, and the top byte of each 32-bit pixel is masked off.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  }
  static void markAt(int x, int y, std::uint32_t colour) {
    SDL_Surface* surface = SDL_GetWindowSurface(boxelWindow());
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
    // Writing straight into the surface lets a later read tell whether a present drew over this
    // pixel.
    reinterpret_cast<std::uint32_t*>(row)[x] = colour;
  }
  static void pushWindowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(boxelWindow());
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    // Queued for this window, to be read by the next pumpEvents.
    SDL_PushEvent(&event);
  }
  static void pushKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym = {scancode, sym, mod, 0};
    SDL_PushEvent(&event);
  }

  // One Screen shared by every test of the fixture, which is why SetUp resets it each time.
  static inline Screen screen_;
  KeyQueue keys_;
};

TEST_F(DummyDisplay, WindowShowsTheScreenThroughThePaletteAtItsScale) {
  // Windowed at scale 2, so each screen pixel covers 2x2 window pixels: screen (1,0) shows at
  // window (2,0) and (3,0).
  SdlDisplay display({true, 2});
  display.enterGraphics();
  SDL_Window* window = boxelWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Boxel");
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_GE(display.refreshRate(), 1.0);

  screen_.at(0, 0) = 15;
  screen_.at(1, 0) = 4;  // the default palette's red: levels 42, 0, 0
  ++screen_.generation;
  display.present(screen_);
  EXPECT_EQ(shownAt(0, 0), 0xFFFFFFu);
  EXPECT_EQ(shownAt(1, 1), 0xFFFFFFu);
  // The expected colours match widening each six-bit level as level*4 + level/16: 42 gives 0xAA,
  // and 5, 10, 20 give 0x14, 0x28, 0x51 below.
  EXPECT_EQ(shownAt(2, 0), 0xAA0000u);
  EXPECT_EQ(shownAt(4, 0), 0x000000u);
  EXPECT_EQ(shownAt(639, 479), 0x000000u);

  // A new colour in register 0 shows on every background pixel at the next refresh.
  screen_.palette[0] = {5, 10, 20};
  ++screen_.generation;
  display.present(screen_);
  EXPECT_EQ(shownAt(320, 240), 0x142851u);
  EXPECT_EQ(shownAt(0, 0), 0xFFFFFFu);
  display.restore();
}

TEST_F(DummyDisplay, DrawsOnlyWhenSomethingChangedAndNeverWhileMinimised) {
  SdlDisplay display({true, 1});
  display.enterGraphics();
  display.present(screen_);
  markAt(100, 100, 0x123456);
  // The mark survives, so a present of an unchanged generation does not redraw.
  display.present(screen_);  // same generation: nothing drawn
  EXPECT_EQ(shownAt(100, 100), 0x123456u);

  pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  display.pumpEvents(keys_);
  ++screen_.generation;
  // While minimised, even a new generation is not drawn.
  display.present(screen_);
  EXPECT_EQ(shownAt(100, 100), 0x123456u);

  pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  display.pumpEvents(keys_);
  // After the restore the same generation is drawn, since it was never shown, covering the mark
  // with black.
  display.present(screen_);
  EXPECT_EQ(shownAt(100, 100), 0x000000u);
  display.restore();
}

// --fps: while the program waits for a key (an Enter pause) it begins no frame and shows no new
// picture; the overlay says so at once instead of standing at the last second's rates.
TEST_F(DummyDisplay, InAKeyWaitTheFrameRatesReadZero) {
  SdlDisplayOptions options{true, 2};
  options.showFps = true;
  SdlDisplay display(options);
  display.enterGraphics();
  const PixelRect picture = pictureRect(640, 480);
  // The box comes from the same layout functions the display uses, so it can be compared pixel by
  // pixel.
  const PixelRect box = overlayBox(picture);
  ASSERT_GT(box.width, 0);
  // The overlay as shown, and as it shows `text`.
  const auto shownBox = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = box.y; y < box.bottom(); ++y)
      for (int x = box.x; x < box.right(); ++x) pixels.push_back(shownAt(x, y));
    return pixels;
  };
  const auto boxShowing = [&](std::string_view text) {
    std::vector<std::uint32_t> window(640 * 480, 0);
    // Renders the overlay into a black buffer off screen, as the expected picture for the given
    // text.
    drawOverlay(window.data(), 640, picture, text);
    std::vector<std::uint32_t> pixels;
    for (int y = box.y; y < box.bottom(); ++y)
      for (int x = box.x; x < box.right(); ++x)
        pixels.push_back(window[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFF);
    return pixels;
  };
  char zero[kOverlayColumns + 1];
  formatFrameRates(0, 0, zero);
  const std::vector<std::uint32_t> stopped = boxShowing(zero);
  const std::vector<std::uint32_t> black(stopped.size(), 0);

  // Drawing: a frame and a new picture at a time, until the first rates are shown (a second).
  const Uint32 start = SDL_GetTicks();
  // Toggling one pixel makes each present a new picture; the loop gives up after 20 seconds of
  // ticks.
  while (shownBox() == black && SDL_GetTicks() - start < 20000) {
    display.frameBegins();
    screen_.at(300, 190) ^= 1;
    ++screen_.generation;
    display.present(screen_);
    SDL_Delay(5);
  }
  ASSERT_NE(shownBox(), black) << "no rates shown after drawing";
  ASSERT_NE(shownBox(), stopped) << "the drawing's rates read zero";

  // The pause: the unchanged screen is presented once more, now with rates of zero.
  display.keyWaitBegins();
  display.present(screen_);
  EXPECT_EQ(shownBox(), stopped);
  display.restore();
}

TEST_F(DummyDisplay, OtherShapesAreLetterboxedInBlack) {
  SdlDisplay display({true, 2});
  display.enterGraphics();
  screen_.palette[0] = {63, 63, 63};
  ++screen_.generation;
  // An 800x480 window holds the picture as 640x480 in the middle, leaving 80 black columns on each
  // side: columns 80 to 719 are white.
  SDL_SetWindowSize(boxelWindow(), 800, 480);
  display.pumpEvents(keys_);
  display.present(screen_);
  EXPECT_EQ(shownAt(79, 0), 0x000000u);
  EXPECT_EQ(shownAt(80, 0), 0xFFFFFFu);
  EXPECT_EQ(shownAt(719, 479), 0xFFFFFFu);
  EXPECT_EQ(shownAt(720, 479), 0x000000u);
  display.restore();
}

TEST_F(DummyDisplay, LeavingGraphicsShowsBlack) {
  SdlDisplay display({true, 1});
  display.enterGraphics();
  screen_.palette[0] = {63, 0, 0};
  ++screen_.generation;
  display.present(screen_);
  EXPECT_EQ(shownAt(160, 120), 0xFF0000u);
  // The screen is switched to text mode before leaveGraphics, and the window then shows black.
  screen_.mode = ScreenMode::Text40;
  display.leaveGraphics();
  EXPECT_EQ(shownAt(160, 120), 0x000000u);
  display.restore();
  // After restore no window is left.
  EXPECT_EQ(boxelWindow(), nullptr);
}

TEST_F(DummyDisplay, FullScreenByDefaultWithoutPointer) {
  // Not windowed: the window takes the full-screen desktop and the pointer is hidden.
  SdlDisplay display({false, 0});
  display.enterGraphics();
  EXPECT_NE(SDL_GetWindowFlags(boxelWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  display.restore();
}

// The video driver starts in the C locale; the run's environment is as it was afterwards,
// whether it named a locale for everything or not.
TEST_F(DummyDisplay, TheEnvironmentsLocaleIsAsBeforeOnceTheWindowIsUp) {
  const char* saved = std::getenv("LC_ALL");
  // LC_ALL is saved so the test leaves the process's environment as it found it.
  const std::string before = saved != nullptr ? saved : "";
  const bool had = saved != nullptr;
  // Two cases: a locale named for everything, and LC_ALL unset.
  for (const char* named : {"de_DE.UTF-8", static_cast<const char*>(nullptr)}) {
    if (named != nullptr) {
      setenv("LC_ALL", named, 1);
    } else {
      unsetenv("LC_ALL");
    }
    SdlDisplay display({true, 2});
    display.enterGraphics();
    const char* after = std::getenv("LC_ALL");
    if (named != nullptr) {
      ASSERT_NE(after, nullptr);
      EXPECT_STREQ(after, named);
    } else {
      EXPECT_EQ(after, nullptr);
    }
    display.restore();
  }
  if (had) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST_F(DummyDisplay, KeysReachTheQueueAndAltEnterDoesNot) {
  SdlDisplay display({true, 1});
  display.enterGraphics();
  pushKey(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT);
  pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  pushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  pushKey(SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE);
  display.pumpEvents(keys_);
  // Shift+a arrives as 'A' and F1 as extended code 59; Alt+Enter and a bare Shift press add
  // nothing to the queue.
  ASSERT_EQ(keys_.size(), 2u);
  EXPECT_EQ(keys_.pop(), Key::character('A'));
  EXPECT_EQ(keys_.pop(), Key::extended(59));
  EXPECT_FALSE(display.closeRequested());

  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  display.pumpEvents(keys_);
  // The window's close event is reported through closeRequested.
  EXPECT_TRUE(display.closeRequested());
  display.restore();
}

TEST(SdlDisplayFailure, NoDisplayIsAnIllegalFunctionCall) {
  const char* display = std::getenv("DISPLAY");
  // An empty saved value is restored as unset.
  const std::string savedDisplay = display != nullptr ? display : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // The x11 driver with a display number nothing serves, so opening a window must fail.
  setenv("DISPLAY", ":999", 1);
  SdlDisplay sdlDisplay({true, 2});
  try {
    sdlDisplay.enterGraphics();
    FAIL() << "a window opened without a display";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.operation, "enterGraphicsMode");
    EXPECT_FALSE(error.detail.empty());
  }
  // After the failure SDL's video subsystem is left shut down.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  unsetenv("SDL_VIDEODRIVER");
  if (savedDisplay.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  }
}

}  // namespace
}  // namespace boxel
