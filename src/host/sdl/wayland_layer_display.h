#pragma once
// Screensaver mode on a Wayland desktop: Boxel on a surface of the compositor's layer shell
// (zwlr_layer_shell_v1, offered by sway and KDE's kwin), anchored to every edge of an output
// and stretched over it whatever other surfaces reserve, taking no keyboard. On the background
// layer it is the desktop's background, under every window (--root); on the overlay layer it is
// over every window, a screensaver (--overlay), until a stop signal ends it. The picture is
// drawn by the Wayland presenter, over a black buffer of the layer surface's own.
//
// A connection of its own to the compositor: SDL plays no part.

#include <memory>

#include "console/display.h"
#include "host/sdl/sdl_module.h"

namespace boxel {

class WaylandLayerDisplay final : public Display {
 public:
  // A display on the layer shell of the compositor WAYLAND_DISPLAY names, or nullptr when no
  // compositor answers or it offers no layer shell. Connects, and waits for the compositor's
  // list of what it offers (a stop signal ends the wait).
  static std::unique_ptr<WaylandLayerDisplay> open(const SdlDisplayOptions& options);
  ~WaylandLayerDisplay() override;
  WaylandLayerDisplay(const WaylandLayerDisplay&) = delete;
  WaylandLayerDisplay& operator=(const WaylandLayerDisplay&) = delete;

  void enterGraphics() override;
  void leaveGraphics() override;
  void restore() override;
  void present(const Screen& screen) override;
  void pumpEvents(KeyQueue& keys) override;
  void waitEvents(int timeoutMs) override;
  double refreshRate() const override;
  bool closeRequested() const override;
  Damage* damageRecord() override;

  struct Parts;

 private:
  explicit WaylandLayerDisplay(const SdlDisplayOptions& options);
  void readEvents(int timeoutMs);
  void follow();
  [[noreturn]] void lost();

  SdlDisplayOptions options_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace boxel
