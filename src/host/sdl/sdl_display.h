#pragma once
// The SDL window or full screen that shows the console's screen in a real run, and the
// keyboard behind it: SDL's start, the choice of presenter, the events and the waits for them.
// Where Boxel's own window goes and how large it is, WindowPlacement decides.

#include <cstdint>
#include <memory>

#include "console/display.h"
#include "host/picture/frame_rate_meter.h"
#include "host/picture/present_layout.h"
#include "host/sdl/presenter.h"
#include "host/sdl/sdl_handles.h"
#include "host/sdl/sdl_module.h"
#include "host/sdl/window_placement.h"
#include "host/sdl/window_system.h"

namespace boxel {

namespace wayland {
class StopCut;
}

class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(SdlDisplayOptions options);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  void enterGraphics() override;
  void leaveGraphics() override;
  void restore() override;
  void present(const Screen& screen) override;
  void pumpEvents(KeyQueue& keys) override;
  void waitEvents(int timeoutMs) override;
  double refreshRate() const override { return refreshRate_; }
  bool closeRequested() const override { return closeRequested_; }
  void frameBegins() override;
  void keyWaitBegins() override;
  Damage* damageRecord() override { return &damage_; }

 private:
  bool startVideo();  // false: a stop signal came first
  void openWindow();
  void adoptWindow();
  void choosePresenter();
  void watchOwnWindow();
  void handleEvent(const SDL_Event& event, KeyQueue& keys);
  void handleWindowEvent(const SDL_Event& event);
  void toggleFullScreen();
  void refit();
  void readRefreshRate();
  void findConnection();
  static bool keyHeld();
  void checkConnection();
  void compositorLost(bool answers);
  static void startStalled(void* self);

  SdlDisplayOptions options_;
  WindowPlacement placement_;  // Boxel's own window's size and full screen
  bool videoUp_ = false;
  std::unique_ptr<wayland::StopCut> stopCut_;  // lets a stop signal cut SDL's compositor connection
  bool compositorAnswered_ = false;            // a compositor answered before SDL started on it
  WindowHandle window_;
  std::unique_ptr<Presenter> presenter_;  // draws in window_: declared after it, so it goes first
  Damage damage_;                         // what changed on the screen since the last present

  bool adopted_ = false;                     // window_ belongs to someone else
  bool watched_ = false;                     // window_ is an X window whose destruction by another client is watched
  X11WindowId watchedId_ = 0;                // its X window id
  X11Connection* watchedDisplay_ = nullptr;  // SDL's X connection, through which it is drawn
  X11Connection* x11Display_ = nullptr;      // SDL's X connection, when the window is on X
  wl_display* waylandDisplay_ = nullptr;     // SDL's compositor connection, on Wayland
  std::uint32_t lastPump_ = 0;               // SDL_GetTicks() of SDL's last event pump
  bool quietSinceWait_ = false;              // the last wait ran out with nothing to read
  FrameRateMeter rates_;                     // --fps: what the overlay shows
  bool minimised_ = false;
  bool graphics_ = false;     // false after leaveGraphics: the blank text screen
  bool pictureStale_ = true;  // the presenter does not hold the current screen
  bool frameStale_ = true;    // the window needs drawing even if the screen is unchanged
  std::uint64_t shownGeneration_ = 0;
  bool closeRequested_ = false;
  double refreshRate_ = kAssumedRefreshRate;
};

}  // namespace boxel
