#include "host/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <ctime>
#include <string>

#include <poll.h>

#include "base/errors.h"
#include "base/signals.h"
#include "host/sdl/cpu_presenter.h"
#include "host/sdl/gpu_presenter.h"
#include "host/present_layout.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/x11_window.h"

namespace boxel {
namespace {

[[noreturn]] void failToOpen(const char* what) {
  const char* reason = SDL_GetError();
  std::string detail = what;
  if (reason != nullptr && *reason != '\0') detail += std::string(" (") + reason + ")";
  illegalFunctionCall("enterGraphicsMode", detail);
}

// Unless the user names SDL's video driver, only real displays are tried: the desktop's (X11,
// Wayland) that the environment names, otherwise the console's own (KMS/DRM). SDL's off-screen
// drivers would make a run without a display look like a success, and probing a Wayland socket
// that was never announced makes its library print to standard error.
void chooseVideoDrivers(bool adopting) {
  // A window id only means something to an X server.
  if (adopting) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    return;
  }
  if (const char* asked = SDL_getenv("SDL_VIDEODRIVER"); asked != nullptr && *asked != '\0') return;
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool haveX11 = x11 != nullptr && *x11 != '\0';
  const bool haveWayland = wayland != nullptr && *wayland != '\0';
  const char* drivers = haveX11 && haveWayland ? "x11,wayland" : haveX11 ? "x11" : haveWayland ? "wayland" : "KMSDRM";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
}

// Events that nothing here reads: left out so that every poll stays short.
constexpr Uint32 kIgnoredEvents[] = {SDL_TEXTINPUT,       SDL_TEXTEDITING,   SDL_KEYUP,         SDL_MOUSEMOTION,
                                     SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,    SDL_FINGERDOWN,
                                     SDL_FINGERUP,        SDL_FINGERMOTION,  SDL_DROPFILE,      SDL_DROPTEXT,
                                     SDL_DROPBEGIN,       SDL_DROPCOMPLETE,  SDL_KEYMAPCHANGED, SDL_SYSWMEVENT};

constexpr int kShortWaitMs = 5;

void sleepMilliseconds(int ms) {
  // One nanosleep, not restarted: a stop signal ends the wait early, which is what the caller wants.
  timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// A wait on an X window: polls the X connection together with the stop signals' wake-up
// descriptor, since SDL's own wait is not ended by a signal and pumps SDL's events several
// times over. Events that Xlib has read already (the replies of a present bring events along)
// end it at once. False when the window is not on X.
bool waitOnXConnection(SDL_Window* window, int timeoutMs) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  if (XEventsQueued(info.info.x11.display, QueuedAlready) > 0) return true;
  pollfd wakers[2] = {{ConnectionNumber(info.info.x11.display), POLLIN, 0}, {stopSignalWakeFd(), POLLIN, 0}};
  poll(wakers, wakers[1].fd >= 0 ? 2 : 1, timeoutMs);
  return true;
}

}  // namespace

SdlDisplay::SdlDisplay(SdlDisplayOptions options) : options_(options) {}

SdlDisplay::~SdlDisplay() { restore(); }

void SdlDisplay::enterGraphics() {
  if (window_ == nullptr) {
    try {
      startVideo();
      if (options_.adopting()) {
        adoptWindow();
      } else {
        openWindow();
        choosePresenter();
      }
    } catch (...) {
      restore();
      throw;
    }
    readRefreshRate();
  }
  graphics_ = true;
  pictureStale_ = frameStale_ = true;
}

void SdlDisplay::startVideo() {
  // The program watches its stop signals itself; SDL must not turn them into quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Drawing for a screensaver daemon must not keep the display from blanking or locking.
  if (options_.adopting()) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  chooseVideoDrivers(options_.adopting());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) failToOpen("no display could be opened");
  videoUp_ = true;
  // Keys come from key-down events: no text input, and so no input method, is needed.
  SDL_StopTextInput();
  for (Uint32 type : kIgnoredEvents) SDL_EventState(type, SDL_IGNORE);
}

void SdlDisplay::openWindow() {
  int scale = options_.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = defaultWindowScale(usable.w, usable.h);
  }
  fullScreen_ = !options_.windowed;
  // Created hidden and shown once the presenter is ready, so no unpainted window flashes up.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | (fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow("Boxel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                             240 * scale, flags);
  if (window_ == nullptr) failToOpen("the window could not be created");
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
}

void SdlDisplay::adoptWindow() {
  // No id: the root window.
  const x11::WindowLookup found = x11::findWindow(options_.adoptWindow);
  if (!found.problem.empty()) illegalFunctionCall("enterGraphicsMode", found.problem);
  // From here on, an X error about the window (its owner destroying it) must not end the
  // process as Xlib's default handler would; the run ends normally instead.
  x11::tolerateErrors(found.window);
  adopted_ = true;
  adoptedId_ = found.window;
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(found.window)));
  if (window_ == nullptr) failToOpen("the window could not be adopted");
  if (x11::watchedWindowGone()) illegalFunctionCall("enterGraphicsMode", "the window went away while being adopted");
  // SDL selects no events on a window it did not create: ask for its size changes and
  // exposures, which arrive as SDL window events like those of its own windows.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    adoptedDisplay_ = info.info.x11.display;
    x11::selectWindowEvents(adoptedDisplay_, adoptedId_);
  }
  // SDL has no event for the end of a window it did not create: its owner destroying it comes
  // only as the X event itself. The window is unmapped first, so no drawing would notice.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // The window's own pixel buffer: a renderer on a graphics processor would have to re-create
  // the window for its own use, which cannot be done to someone else's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto cpu = std::make_unique<CpuPresenter>(window_);
  if (!cpu->usable()) failToOpen("the window has no pixel buffer");
  presenter_ = std::move(cpu);
  refit();
}

void SdlDisplay::choosePresenter() {
  presenter_ = GpuPresenter::create(window_);
  if (presenter_ == nullptr) {
    // A window that was set up for OpenGL is made again for plain pixels.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      openWindow();
    }
    // The window's own buffer, not one more renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto cpu = std::make_unique<CpuPresenter>(window_);
    if (!cpu->usable()) failToOpen("the window has no pixel buffer");
    presenter_ = std::move(cpu);
  }
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  refit();
}

void SdlDisplay::leaveGraphics() {
  graphics_ = false;
  frameStale_ = true;
  if (presenter_ != nullptr && !minimised_) {
    presenter_->draw(nullptr, true);
    frameStale_ = false;
  }
}

void SdlDisplay::restore() {
  presenter_.reset();
  // SDL forgets an adopted window without destroying, hiding or unmapping it: it stays with its
  // owner as it is.
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // Errors about requests for a window its owner has destroyed are collected now: SDL puts
  // Xlib's default handler, which ends the process, back before it closes its connection.
  if (adoptedDisplay_ != nullptr) x11::settle(adoptedDisplay_);
  adoptedDisplay_ = nullptr;
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoUp_ = false;
  if (adopted_) x11::stopToleratingErrors();
  adopted_ = false;
  adoptedId_ = 0;
  graphics_ = minimised_ = false;
}

void SdlDisplay::present(const Screen& screen) {
  if (presenter_ == nullptr || minimised_ || closeRequested_) return;
  const bool changed = pictureStale_ || screen.generation != shownGeneration_;
  if (!changed && !frameStale_) return;
  const bool graphics = graphics_ && screen.mode == ScreenMode::Graphics;
  presenter_->draw(graphics ? &screen : nullptr, changed);
  shownGeneration_ = screen.generation;
  pictureStale_ = frameStale_ = false;
}

void SdlDisplay::pumpEvents(KeyQueue& keys) {
  if (!videoUp_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handleEvent(event, keys);
  // An adopted window destroyed by its owner ends the run, as closing Boxel's own window does.
  if (adopted_ && x11::watchedWindowGone()) closeRequested_ = true;
}

void SdlDisplay::handleEvent(const SDL_Event& event, KeyQueue& keys) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event);
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      if (isFullScreenToggle(key.sym, key.mod)) {
        // An adopted window's size is its owner's business.
        if (event.key.repeat == 0 && !adopted_) toggleFullScreen();
      } else if (std::optional<Key> mapped = keyForKeydown(key.sym, key.scancode, key.mod)) {
        keys.push(*mapped);  // a full queue drops the key, as the PC's keyboard buffer does
      }
      break;
    }
    case SDL_SYSWMEVENT:
      if (adopted_ && event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
          x11::isDestroyOf(&event.syswm.msg->msg.x11.event, adoptedId_))
        closeRequested_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      pictureStale_ = frameStale_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      if (presenter_ != nullptr) presenter_->reset();
      pictureStale_ = frameStale_ = true;
      break;
    default:
      break;
  }
}

void SdlDisplay::handleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      refit();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (presenter_ != nullptr) presenter_->exposed();
      frameStale_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      if (presenter_ != nullptr) presenter_->exposed();
      frameStale_ = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      readRefreshRate();
      break;
    default:
      break;
  }
}

void SdlDisplay::refit() {
  if (presenter_ != nullptr) presenter_->fit();
  pictureStale_ = frameStale_ = true;
}

void SdlDisplay::toggleFullScreen() {
  const bool wanted = !fullScreen_;
  if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullScreen_ = wanted;
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  refit();
}

void SdlDisplay::readRefreshRate() {
  refreshRate_ = 60.0;
  if (window_ == nullptr) return;
  const int index = SDL_GetWindowDisplayIndex(window_);
  SDL_DisplayMode mode;
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
    refreshRate_ = mode.refresh_rate;
}

void SdlDisplay::waitEvents(int timeoutMs) {
  if (timeoutMs == 0) return;
  // A window on X waits on its connection (and the stop signals) and returns early when an
  // event arrives, leaving it queued. Elsewhere a long wait is SDL's and a short one simply
  // sleeps: waking SDL's event machinery costs a dozen system calls.
  // An adopted window is never waited on: SDL wakes such a wait by sending an event to the
  // window on a second connection of its own, and when the window's owner has destroyed it,
  // the error comes back only as that connection closes, with Xlib's default handler, which
  // ends the process. No key reaches an adopted window anyway.
  if (window_ != nullptr && !adopted_ && waitOnXConnection(window_, timeoutMs)) return;
  if (window_ != nullptr && !adopted_ && timeoutMs > kShortWaitMs) {
    SDL_WaitEventTimeout(nullptr, timeoutMs);
  } else {
    // Without an X connection to wait on, an endless wait is a long sleep that a signal ends.
    sleepMilliseconds(timeoutMs < 0 ? 1000 : timeoutMs);
  }
}

}  // namespace boxel
