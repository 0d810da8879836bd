#pragma once
// The browser page's display: the picture on the page's canvas, the keys typed on the page.
// The page fills the window with the canvas at 4:3, letterboxed, with sharp pixels.
//
// A real run presents each refresh and sleeps through the browser (the program's stack is
// unwound while the page runs, and wound back when the sleep ends, or early when a key comes):
// its wait for the next present ends at an animation frame of the page. Each present converts
// only the rectangles the console recorded as changed, and sends the one rectangle holding
// them. A headless run shows nothing until it ends; the host then shows its final screen. When
// a run ends, the page keeps showing its last picture.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/key_queue.h"
#include "console/damage.h"
#include "console/display.h"
#include "console/screen.h"
#include "host/keys/pc_keymap.h"
#include "host/picture/frame_rate_meter.h"
#include "host/picture/overlay_text.h"
#include "host/picture/palette_lookup.h"

namespace boxel {

class WebDisplay final : public Display {
 public:
  WebDisplay(bool headless, bool showFps);
  ~WebDisplay() override;

  void enterGraphics() override {}
  void leaveGraphics() override;
  void restore() override {}
  void present(const Screen& screen) override;
  void pumpEvents(KeyQueue& keys) override;
  void waitEvents(int timeoutMs) override;
  double refreshRate() const override { return kAssumedRefreshRate; }
  bool closeRequested() const override { return false; }
  void frameBegins() override { rates_.frameBegins(); }
  void keyWaitBegins() override;
  // A headless run shows nothing while it runs: nothing to record for it.
  Damage* damageRecord() override { return headless_ ? nullptr : &damage_; }

  // Shows this screen whatever the run's mode, without the fps overlay: the final screen.
  void showFinal(const Screen& screen);

  // A key typed on the page, mapped through the shared key table; true when it gave a key.
  bool keyTyped(const KeyPosition* position, char layoutCharacter, KeyModifiers modifiers);

 private:
  // Sends the changed parts of the screen to the canvas, with the fps text over them or not.
  void show(const Screen& screen, bool withFps);

  bool headless_;
  bool showFps_;
  Damage damage_;  // what changed on the screen since the last present
  std::optional<std::uint64_t> shownGeneration_;
  bool holdsPicture_ = false;  // the canvas shows a picture of this run
  bool overlayShown_ = false;  // the fps text is on the canvas
  bool litShown_ = false;      // a picture with a pixel not black has been shown
  bool litReported_ = false;   // and the page was told so
  PixelRect overlayArea_;      // the screen pixels under the fps text's box
  FrameRateMeter rates_;       // the fps text
  bool fpsShown_ = true;       // the canvas shows the fps text as it stands
  PaletteLookup lookup_{};
  std::vector<std::uint32_t> pixels_;  // RGBA bytes as the canvas takes them: what it shows
  KeyQueue typed_;                     // keys typed since the last pump
};

}  // namespace boxel
