#pragma once
// `--root` on a Wayland desktop: Boxel as a layer of the desktop, where X would have it draw in
// the root window. The compositor's layer-shell protocol puts a surface of Boxel's own on the
// background layer (under every window) or, with --overlay, on the overlay layer (over every
// window, as a screensaver). The surface covers the output; the picture is shown on it 4:3 with
// sharp pixels, black around it, by the Wayland shared-memory presenter.
//
// This display has a connection to the compositor of its own and never starts SDL's video: SDL
// cannot give a surface the layer role, and a run in screensaver mode needs nothing else of it
// (no keyboard reaches a layer surface that asks for none, and no sound device is opened).
// Owning the connection, it reads and waits on it itself, always beside the stop signals.
//
// Kept apart from the Wayland headers.

#include <cstdint>
#include <memory>

#include "console/display.h"
#include "host/picture/frame_rate_meter.h"
#include "host/sdl/sdl_module.h"

namespace boxel {

class WaylandShmPresenter;

class LayerShellDisplay final : public Display {
 public:
  explicit LayerShellDisplay(SdlDisplayOptions options);
  ~LayerShellDisplay() override;
  LayerShellDisplay(const LayerShellDisplay&) = delete;
  LayerShellDisplay& operator=(const LayerShellDisplay&) = delete;

  void enterGraphics() override;
  void leaveGraphics() override;
  void restore() override;
  void present(const Screen& screen) override;
  void pumpEvents(KeyQueue& keys) override;
  void waitEvents(int timeoutMs) override;
  double refreshRate() const override;
  bool closeRequested() const override { return closeRequested_; }
  void frameBegins() override { rates_.frameBegins(); }
  Damage* damageRecord() override { return &damage_; }

  struct Parts;

 private:
  bool start();
  bool waitFor(const bool& done);
  void readEvents(int timeoutMs);
  void checkConnection();
  bool failedOnLiveConnection();
  void applyConfigure();

  SdlDisplayOptions options_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<WaylandShmPresenter> presenter_;  // draws over parts_'s surface: goes first
  Damage damage_;
  FrameRateMeter rates_;  // --fps: what the overlay shows
  bool graphics_ = false;
  bool pictureStale_ = true;
  bool frameStale_ = true;
  std::uint64_t shownGeneration_ = 0;
  bool closeRequested_ = false;
};

// True when `--root` is to draw as a layer of a Wayland desktop: a compositor is named
// (WAYLAND_DISPLAY) and the user has not asked for SDL's X driver.
bool rootIsWaylandLayer(const SdlDisplayOptions& options);

}  // namespace boxel
