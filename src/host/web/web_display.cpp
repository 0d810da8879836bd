#include "host/web/web_display.h"

#include <emscripten.h>

#include <algorithm>

namespace boxel {
namespace {

// The one display of the page, for the key handler the page calls.
WebDisplay* activeDisplay = nullptr;

// The key code name of the key the page is about to report, written by the page.
char keyCodeBuffer[32];

// The page's script inside EM_JS is JavaScript, which the C++ formatter would break.
// clang-format off
// Puts the rectangle x, y, w, h of the RGBA picture at `pixels` on the canvas.
EM_JS(void, pageShowPicture, (const std::uint32_t* pixels, int x, int y, int width, int height), {
  BoxelPage.showPicture(pixels, x, y, width, height);
});
// The first picture with a pixel that is not black is on the canvas.
EM_JS(void, pageLit, (), { BoxelPage.lit(); });
EM_ASYNC_JS(void, pageSleep, (int milliseconds), {
  await new Promise(function(resolve) { BoxelPage.sleep(milliseconds, resolve); });
});
// clang-format on

}  // namespace

WebDisplay::WebDisplay(bool headless, bool showFps)
    : headless_(headless),
      showFps_(showFps),
      pixels_(kScreenWidth * kScreenHeight) {
  overlayArea_ = overlayBox(kWholeScreen);
  activeDisplay = this;
}

WebDisplay::~WebDisplay() {
  if (activeDisplay == this) activeDisplay = nullptr;
}

void WebDisplay::leaveGraphics() {
  // The page goes on showing the last picture when the run ends (there is no window to close),
  // with the link to save it.
}

void WebDisplay::present(const Screen& screen) {
  if (headless_) return;
  if (screen.mode != ScreenMode::Graphics) return;
  const bool fpsStale = showFps_ && !fpsShown_;
  if (shownGeneration_ == screen.generation && damage_.empty() && !fpsStale) return;
  if (showFps_ && shownGeneration_ != screen.generation && rates_.pictureShown(emscripten_get_now())) fpsShown_ = false;
  show(screen, showFps_);
}

// A key wait shows the drawing stopped: the fps text reads zero on the present that comes
// before the wait, though the screen is unchanged.
void WebDisplay::keyWaitBegins() {
  if (showFps_ && rates_.keyWaitBegins()) fpsShown_ = false;
}

// Only what changed since the last present, and the fps text's box: the canvas then holds
// exactly the screen, as presents left it.
void WebDisplay::showFinal(const Screen& screen) { show(screen, false); }

void WebDisplay::show(const Screen& screen, bool withFps) {
  // A change made without the console's record (none is expected) is taken for a change of all.
  if (!holdsPicture_ || (shownGeneration_ != screen.generation && damage_.empty())) damage_.addWhole();
  if (overlayShown_ && !withFps) damage_.add(overlayArea_);
  // The shared look-up gives 0xAARRGGBB; the canvas takes the bytes R, G, B, A in memory.
  buildPaletteLookup(screen.palette, lookup_);
  for (std::uint32_t& colour : lookup_)
    colour = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
  // Converted as recorded, each edge of an outline on its own; then handed to the canvas in one
  // call, the smallest rectangle holding every change. Each call of the canvas has a fixed cost
  // far above that of the pixels it copies: the mirrored edges of a present, spread over the
  // screen, took four or five calls, which cost the page's thread about five times what one
  // call of their union does. The buffer holds the whole picture as the canvas shows it, so
  // the union puts nothing stale there.
  bool overlayHit = false;
  std::optional<PixelRect> sent;
  for (const PixelRect& rect : damage_.rects()) {
    convertPixels(screen, lookup_, pixels_.data(), kScreenWidth, rect);
    if (!litShown_) {
      for (int y = rect.y; y < rect.bottom() && !litShown_; ++y)
        for (int x = rect.x; x < rect.right() && !litShown_; ++x)
          litShown_ = (pixels_[static_cast<std::size_t>(y * kScreenWidth + x)] & 0x00FFFFFFu) != 0;
    }
    sent = sent ? unite(*sent, rect) : rect;
    overlayHit = overlayHit || (rect.x < overlayArea_.right() && overlayArea_.x < rect.right() &&
                                rect.y < overlayArea_.bottom() && overlayArea_.y < rect.bottom());
  }
  damage_.clear();
  holdsPicture_ = true;
  shownGeneration_ = screen.generation;
  overlayShown_ = overlayShown_ && !overlayHit && withFps;
  // The fps text is drawn over the picture when it changed or the picture was drawn over it.
  if (withFps && rates_.text()[0] != '\0' && (!overlayShown_ || !fpsShown_)) {
    drawOverlay(pixels_.data(), kScreenWidth, kWholeScreen, rates_.text());
    sent = sent ? unite(*sent, overlayArea_) : overlayArea_;
    overlayShown_ = true;
    fpsShown_ = true;
  }
  if (sent) pageShowPicture(pixels_.data(), sent->x, sent->y, sent->width, sent->height);
  if (litShown_ && !litReported_) {
    litReported_ = true;
    pageLit();
  }
}

void WebDisplay::pumpEvents(KeyQueue& keys) {
  while (!typed_.empty()) keys.push(typed_.pop());  // a full queue drops the key, as the PC's does
}

void WebDisplay::waitEvents(int timeoutMs) { pageSleep(timeoutMs); }

bool WebDisplay::keyTyped(const KeyPosition* position, char layoutCharacter, KeyModifiers modifiers) {
  const std::optional<Key> key = pcKeyFor(position, layoutCharacter, modifiers);
  if (key) typed_.push(*key);
  return key.has_value();
}

}  // namespace boxel

// The page's keyboard handler: it writes the key's code name into the buffer, then reports the
// layout's unshifted character (0 if unknown) and the modifiers (bits: 1 Shift, 2 Ctrl, 4 Alt,
// 8 Caps Lock, 16 Num Lock, 32 the system key). Returns 1 when the key reached the program.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* boxel_key_code_buffer() { return boxel::keyCodeBuffer; }

EMSCRIPTEN_KEEPALIVE int boxel_key_down(int layoutCharacter, int modifiers) {
  using namespace boxel;
  if (activeDisplay == nullptr) return 0;
  keyCodeBuffer[sizeof keyCodeBuffer - 1] = '\0';
  KeyModifiers m;
  m.shift = (modifiers & 1) != 0;
  m.ctrl = (modifiers & 2) != 0;
  m.alt = (modifiers & 4) != 0;
  m.capsLock = (modifiers & 8) != 0;
  m.numLock = (modifiers & 16) != 0;
  m.system = (modifiers & 32) != 0;
  const char character = (layoutCharacter >= 32 && layoutCharacter <= 126) ? static_cast<char>(layoutCharacter) : 0;
  return activeDisplay->keyTyped(keyPositionByCode(keyCodeBuffer), character, m) ? 1 : 0;
}

}  // extern "C"
