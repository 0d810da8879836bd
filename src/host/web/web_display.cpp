#include "host/web/web_display.h"

#include <emscripten.h>

#include <algorithm>

namespace boxel {
namespace {

// The one display of the page, for the key handler the page calls.
WebDisplay* activeDisplay = nullptr;

// How often the fps figure is measured anew, as on the desktop.
constexpr double kFrameRatePeriodMs = 1000;

// The key code name of the key the page is about to report, written by the page.
char keyCodeBuffer[32];

EM_JS(void, pageShowPicture, (const std::uint32_t* pixels, int lit, int x, int y, int width, int height), {
  BoxelPage.showPicture(pixels, lit, x, y, width, height);
});
EM_ASYNC_JS(void, pageSleep, (int milliseconds), {
  await new Promise(function(resolve) { BoxelPage.sleep(milliseconds, resolve); });
});


}  // namespace

WebDisplay::WebDisplay(bool headless, bool showFps)
    : headless_(headless), showFps_(showFps), pixels_(kScreenWidth * kScreenHeight), shown_(pixels_.size()) {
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
  if (shownGeneration_ == screen.generation && !fpsStale) return;
  if (showFps_ && shownGeneration_ != screen.generation) countFrame();
  show(screen, showFps_);
}

// The same measures as the desktop's --fps: frames of the drawing and pictures presented per
// second, over a second.
void WebDisplay::countFrame() {
  const double now = emscripten_get_now();
  if (rateStart_ < 0) {
    rateStart_ = now;
    framesBegun_ = 0;
  }
  ++framesCounted_;
  const double elapsed = now - rateStart_;
  if (elapsed < kFrameRatePeriodMs) return;
  formatFrameRates(framesBegun_ * 1000.0 / elapsed, framesCounted_ * 1000.0 / elapsed, fpsText_);
  fpsShown_ = false;
  framesCounted_ = framesBegun_ = 0;
  rateStart_ = now;
}

void WebDisplay::showFinal(const Screen& screen) { show(screen, false); }

void WebDisplay::show(const Screen& screen, bool withFps) {
  // The shared look-up gives 0xAARRGGBB; the canvas takes the bytes R, G, B, A in memory.
  buildPaletteLookup(screen.palette, lookup_);
  for (std::uint32_t& colour : lookup_)
    colour = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
  convertPixels(screen, lookup_, pixels_.data(), kScreenWidth);
  if (withFps && fpsText_[0] != '\0') {
    drawOverlay(pixels_.data(), kScreenWidth, PixelRect{0, 0, kScreenWidth, kScreenHeight}, fpsText_);
    fpsShown_ = true;
  }
  // Only the rows and columns that changed go to the canvas.
  int top = kScreenHeight, bottom = -1, left = kScreenWidth, right = -1;
  std::uint32_t any = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint32_t* now = &pixels_[static_cast<std::size_t>(y * kScreenWidth)];
    const std::uint32_t* before = &shown_[static_cast<std::size_t>(y * kScreenWidth)];
    for (int x = 0; x < kScreenWidth; ++x) {
      any |= now[x];
      if (now[x] == before[x]) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  shownGeneration_ = screen.generation;
  if (bottom < 0) return;
  shown_ = pixels_;
  pageShowPicture(pixels_.data(), (any & 0x00FFFFFFu) != 0 ? 1 : 0, left, top, right - left + 1, bottom - top + 1);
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
