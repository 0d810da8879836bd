#include "host/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/errors.h"
#include "base/signals.h"
#include "host/picture/present_layout.h"
#include "host/sdl/cpu_presenter.h"
#include "host/sdl/event_wait.h"
#include "host/sdl/gpu_presenter.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/wayland_connection.h"
#include "host/sdl/wayland_shm_presenter.h"
#include "host/sdl/wayland_socket.h"
#include "host/sdl/wayland_start_guards.h"
#include "host/sdl/window_system.h"
#include "host/sdl/x11_shared_image.h"
#include "host/sdl/x11_window.h"

namespace boxel {
namespace {

// The message names the video driver that tried, and SDL's reason.
[[noreturn]] void failToOpen(const char* what) {
  // Taken first: asking for the driver sets an error of its own when none is at work.
  const std::string reason = SDL_GetError();
  // The driver at work, or before one started, those that were tried.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string detail = what;
  if (driver != nullptr && *driver != '\0') detail += std::string(" with the video driver ") + driver;
  if (!reason.empty()) detail += " (" + reason + ")";
  illegalFunctionCall("enterGraphicsMode", detail);
}

// SDL's X11 driver opens an input method as it starts, in the locale the environment names,
// and Xlib's own input method then reads that locale's table of compose sequences, thousands of
// lines (15 to 20 ms of the start, before the window exists). Keys are read here as key
// presses, never as composed text, so the driver starts in the plain C locale, whose table is
// small; the environment is put back as it was once the driver is up.
class PlainLocaleWhileStarting {
 public:
  PlainLocaleWhileStarting() {
    if (const char* all = std::getenv("LC_ALL"); all != nullptr) {
      had_ = true;
      saved_ = all;
    }
    ::setenv("LC_ALL", "C", 1);
  }
  ~PlainLocaleWhileStarting() {
    if (had_) {
      ::setenv("LC_ALL", saved_.c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  PlainLocaleWhileStarting(const PlainLocaleWhileStarting&) = delete;
  PlainLocaleWhileStarting& operator=(const PlainLocaleWhileStarting&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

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
  // With both, the compositor's own protocol: under its X server (XWayland) every picture takes
  // one more copy, and at a desktop scale above 1 the compositor enlarges it and blurs it.
  const char* drivers = haveX11 && haveWayland ? "wayland,x11" : haveX11 ? "x11" : haveWayland ? "wayland" : "KMSDRM";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
}

// SDL will try its Wayland driver: the list of drivers to try names it.
bool mayTryWayland() {
  const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return drivers != nullptr && std::strstr(drivers, "wayland") != nullptr;
}

// SDL will draw through an X server: it is named, and no other driver comes first.
bool mayUseX11() {
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (drivers == nullptr || *drivers == '\0') drivers = SDL_getenv("SDL_VIDEODRIVER");
  return drivers == nullptr || *drivers == '\0' || std::strncmp(drivers, "x11", 3) == 0;
}

// Before SDL may connect to a compositor: libwayland's messages are kept off standard error.
// SDL draws decorations with libdecor where the compositor draws none, but not here: without a
// plugin to draw them (libdecor would print that it found none, and draw nothing), or for a run
// that starts full screen, which shows none: a full-screen window made with the decorations of
// its first, windowed state can end up shifted by their size on Weston.
void prepareForWayland(bool windowed) {
  wayland::quietLibraryMessages();
  if (!windowed || !wayland::decorationPluginInstalled()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
}

// Events that nothing here reads: left out so that every poll stays short.
constexpr Uint32 kIgnoredEvents[] = {SDL_TEXTINPUT,       SDL_TEXTEDITING,   SDL_KEYUP,         SDL_MOUSEMOTION,
                                     SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,    SDL_FINGERDOWN,
                                     SDL_FINGERUP,        SDL_FINGERMOTION,  SDL_DROPFILE,      SDL_DROPTEXT,
                                     SDL_DROPBEGIN,       SDL_DROPCOMPLETE,  SDL_KEYMAPCHANGED, SDL_SYSWMEVENT};

constexpr char kNoDisplay[] =
    "no X or Wayland display (DISPLAY and WAYLAND_DISPLAY are unset or unreachable); --headless runs without one";

constexpr int kShortWaitMs = 5;
// SDL's event pump runs at least this often, for its own upkeep, even when no event came.
constexpr Uint32 kHousekeepingMs = 500;

void sleepMilliseconds(int ms) {
  // One nanosleep, not restarted: a stop signal ends the wait early, which is what the caller wants.
  timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

SdlDisplay::SdlDisplay(SdlDisplayOptions options) : options_(options), placement_(options.windowed, options.scale) {}

SdlDisplay::~SdlDisplay() { restore(); }

void SdlDisplay::enterGraphics() {
  if (options_.overlay) {
    illegalFunctionCall("enterGraphicsMode",
                        "--overlay needs a Wayland compositor that offers the layer shell (as sway and KDE do)");
  }
  if (window_ == nullptr) {
    // While SDL starts and the window is made, SDL may wait on a connection that failed: the
    // run's end for a lost display, which never returns, takes over.
    struct StallWatch {
      explicit StallWatch(SdlDisplay* display) {
        if (display->options_.displayLost != nullptr) wayland::onStartStall(&SdlDisplay::startStalled, display);
      }
      ~StallWatch() { wayland::onStartStall(nullptr, nullptr); }
      StallWatch(const StallWatch&) = delete;
      StallWatch& operator=(const StallWatch&) = delete;
    } watch(this);
    try {
      // A stop signal during the start leaves the screen without a window; the run ends by it.
      if (!startVideo()) return;
      if (options_.adopting()) {
        adoptWindow();
      } else {
        openWindow();
        choosePresenter();
        watchOwnWindow();
      }
    } catch (...) {
      // A stop signal cut the compositor's connection while the window was being made: the run
      // ends by the signal, not by the failure that followed.
      bool stopped = wayland::stopRequested(options_.stopWakeFd);
      // The compositor went away while SDL started or the window was being made, which SDL
      // reports as whatever failed next: the run ends as for a compositor lost later on.
      if (!stopped && compositorAnswered_) {
        const wayland::Answer answer = wayland::askCompositor(options_.stopWakeFd, wayland::kCompositorAnswerMs);
        stopped = answer == wayland::Answer::Stopped;
        if (!stopped && answer != wayland::Answer::Answers) compositorLost(false);
      }
      restore();
      if (stopped) return;
      throw;
    }
    readRefreshRate();
    findConnection();
  }
  graphics_ = true;
  pictureStale_ = frameStale_ = true;
}

bool SdlDisplay::startVideo() {
  // Drawing for a screensaver daemon must not keep the display from blanking or locking.
  if (options_.adopting()) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  chooseVideoDrivers(options_.adopting());
  if (!options_.adopting()) prepareForWayland(options_.windowed);
  // A display lost later on (its server killed, the connection closed by another client) ends
  // the run through the program, not inside the X library.
  x11::onConnectionLost(options_.displayLost);
  // (A socket handed down by the compositor that started Boxel, WAYLAND_SOCKET, is SDL's to use
  // as it is: it cannot be asked twice.)
  if (!options_.adopting() && mayTryWayland() && SDL_getenv("WAYLAND_SOCKET") == nullptr) {
    // SDL's start-up waits for the compositor without end: it begins only once the compositor
    // has answered a round trip of Boxel's own, which a stop signal ends (a frozen compositor
    // never answers); from then on a stop signal cuts SDL's connection (StopCut), and the start
    // guards end the run where SDL would wait on the cut connection.
    const wayland::Answer answer = wayland::askCompositor(options_.stopWakeFd, -1);
    if (answer == wayland::Answer::Stopped) return false;
    compositorAnswered_ = answer == wayland::Answer::Answers;
    stopCut_ = std::make_unique<wayland::StopCut>(options_.stopWakeFd);
  }
  // A full-screen window on an X server gets its buffer made meanwhile (the only case where
  // its size is known before SDL has started: the screen's).
  if (!options_.windowed && !options_.adopting() && mayUseX11()) x11::prepareAhead();
  bool started = false;
  {
    const PlainLocaleWhileStarting plain;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (stopCut_ != nullptr) stopCut_->started();
  if (!started) {
    // A driver the user named has its own reason; otherwise the desktop's display is missing.
    if (const char* asked = SDL_getenv("SDL_VIDEODRIVER"); !options_.adopting() && (asked == nullptr || *asked == '\0'))
      illegalFunctionCall("enterGraphicsMode", kNoDisplay);
    failToOpen("no display could be opened");
  }
  videoUp_ = true;
  x11::onConnectionLost(options_.displayLost);  // in case the video driver put in its own
  // Keys come from key-down events: no text input, and so no input method, is needed.
  SDL_StopTextInput();
  for (Uint32 type : kIgnoredEvents) SDL_EventState(type, SDL_IGNORE);
  return true;
}

void SdlDisplay::openWindow() {
  window_ = placement_.create();
  if (window_ == nullptr) failToOpen("the window could not be created");
}

void SdlDisplay::adoptWindow() {
  // No id: the root window.
  const x11::WindowLookup found = x11::findWindow(options_.adoptWindow);
  if (!found.problem.empty()) illegalFunctionCall("enterGraphicsMode", found.problem);
  // From here on, an X error about the window (its owner destroying it) must not end the
  // process as Xlib's default handler would; the run ends normally instead.
  x11::tolerateErrors(found.window);
  adopted_ = watched_ = true;
  watchedId_ = found.window;
  window_.reset(SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(found.window))));
  if (window_ == nullptr) failToOpen("the window could not be adopted");
  if (x11::watchedWindowGone()) illegalFunctionCall("enterGraphicsMode", "the window went away while being adopted");
  // SDL selects no events on a window it did not create: ask for its size changes and
  // exposures, which arrive as SDL window events like those of its own windows.
  const WindowSystem on = windowSystemOf(window_.get());
  if (on.onX11()) {
    watchedDisplay_ = on.x11;
    x11::selectWindowEvents(watchedDisplay_, watchedId_);
  }
  // SDL has no event for the end of a window it did not create: its owner destroying it comes
  // only as the X event itself. The window is unmapped first, so no drawing would notice.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // The window's own pixel buffer: a renderer on a graphics processor would have to re-create
  // the window for its own use, which cannot be done to someone else's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto cpu = std::make_unique<CpuPresenter>(window_.get(), on);
  if (!cpu->usable()) failToOpen("the window has no pixel buffer");
  presenter_ = std::move(cpu);
  refit();
}

// Another client may destroy the window too (X lets any client do so): that ends the run as
// closing it does, and the errors about requests for it that SDL still makes are harmless.
void SdlDisplay::watchOwnWindow() {
  const WindowSystem on = windowSystemOf(window_.get());
  if (!on.onX11()) return;
  x11::tolerateErrors(on.x11Window);
  watched_ = true;
  watchedId_ = on.x11Window;
  watchedDisplay_ = on.x11;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SdlDisplay::choosePresenter() {
  presenter_ = GpuPresenter::create(window_.get());
  bool onProcessor = false;
  if (presenter_ == nullptr) {
    // A window that was set up for OpenGL is made again for plain pixels.
    if ((SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_OPENGL) != 0) {
      window_.reset();
      openWindow();
    }
    // On Wayland, buffers of Boxel's own; elsewhere the window's own buffer, not one more
    // renderer behind it.
    presenter_ = WaylandShmPresenter::create(window_.get());
    if (presenter_ == nullptr) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      auto cpu = std::make_unique<CpuPresenter>(window_.get(), windowSystemOf(window_.get()));
      if (!cpu->usable()) failToOpen("the window has no pixel buffer");
      presenter_ = std::move(cpu);
      onProcessor = true;
    }
  }
  // Only the processor's presenter on X draws into a buffer made ahead.
  if (!onProcessor) x11::abandonPrepared();
  placement_.show(window_.get());
  refit();
}

void SdlDisplay::leaveGraphics() {
  graphics_ = false;
  frameStale_ = true;
  if (presenter_ != nullptr && !minimised_) {
    presenter_->draw(nullptr, damage_);
    damage_.clear();
    frameStale_ = false;
  }
}

void SdlDisplay::restore() {
  presenter_.reset();
  // SDL forgets an adopted window without destroying, hiding or unmapping it: it stays with its
  // owner as it is.
  window_.reset();
  // Errors about requests for a window its owner has destroyed are collected now: SDL puts
  // Xlib's default handler, which ends the process, back before it closes its connection.
  if (watchedDisplay_ != nullptr) x11::settle(watchedDisplay_);
  watchedDisplay_ = nullptr;
  x11Display_ = nullptr;
  waylandDisplay_ = nullptr;
  x11::discardPrepared();
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoUp_ = false;
  stopCut_.reset();
  if (watched_) x11::stopToleratingErrors();
  adopted_ = watched_ = false;
  watchedId_ = 0;
  graphics_ = minimised_ = false;
}

void SdlDisplay::present(const Screen& screen) {
  if (presenter_ == nullptr || minimised_ || closeRequested_) return;
  // A change made without the console's record (none is expected) is taken for a change of all.
  if (pictureStale_ || (screen.generation != shownGeneration_ && damage_.empty())) damage_.addWhole();
  if (damage_.empty() && !frameStale_ && !presenter_->behind()) return;
  const bool graphics = graphics_ && screen.mode == ScreenMode::Graphics;
  presenter_->draw(graphics ? &screen : nullptr, damage_);
  // Only a picture the window was sent counts: a presenter waiting for the compositor's call
  // for the next one holds the changes back, and is drawn again until it sends them.
  if (options_.showFps && graphics && presenter_->sentPicture() && rates_.pictureShown(SDL_GetTicks()))
    presenter_->setOverlay(rates_.text());
  damage_.clear();
  shownGeneration_ = screen.generation;
  pictureStale_ = frameStale_ = false;
}

void SdlDisplay::frameBegins() { rates_.frameBegins(); }

// A key wait draws no frame and shows no new picture: the rates shown drop to zero at once,
// rather than standing at the last second's until the drawing goes on.
void SdlDisplay::keyWaitBegins() {
  if (!options_.showFps || !rates_.keyWaitBegins() || presenter_ == nullptr) return;
  presenter_->setOverlay(rates_.text());
  frameStale_ = true;  // shown by the present before the wait, though the screen is unchanged
}

void SdlDisplay::pumpEvents(KeyQueue& keys) {
  if (!videoUp_) return;
  // SDL's own pump reads the X connection over and over even when nothing came: it runs only
  // when the connection has something to read (one poll to find out), and now and then for
  // SDL's housekeeping. Events SDL already holds are taken without pumping.
  // A wait that has just run out with nothing to read needs no second look at the connection.
  const bool quiet = quietSinceWait_;
  quietSinceWait_ = false;
  const Uint32 now = SDL_GetTicks();
  if (x11Display_ == nullptr || x11::eventsWaiting(x11Display_, !quiet) || now - lastPump_ >= kHousekeepingMs) {
    SDL_PumpEvents();
    lastPump_ = now;
    checkConnection();
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event, keys);
  if (presenter_ != nullptr && presenter_->refitDue()) refit();
  // An adopted window destroyed by its owner ends the run, as closing Boxel's own window does.
  if (watched_ && x11::watchedWindowGone()) closeRequested_ = true;
}

void SdlDisplay::findConnection() {
  const WindowSystem on = windowSystemOf(window_.get());
  x11Display_ = on.x11;
  waylandDisplay_ = on.wayland;
}

// SDL's Wayland driver turns a lost compositor connection into a request to quit, as if the
// window had been closed; here it ends the run as a lost X connection does, before that request
// is read: a fatal error when the compositor is gone, a closed window when it still answers
// (it cut this client off). A connection cut by a stop signal is no loss: the run ends by the
// signal.
void SdlDisplay::checkConnection() {
  if (waylandDisplay_ == nullptr || !wayland::connectionLost(waylandDisplay_)) return;
  // A compositor going away may still take a connection: only an answer to a round trip tells
  // that it runs on. One that leaves the round trip unanswered this long is taken for gone.
  const wayland::Answer answer = wayland::askCompositor(options_.stopWakeFd, wayland::kCompositorAnswerMs);
  if (answer == wayland::Answer::Stopped || wayland::stopRequested(options_.stopWakeFd)) return;
  compositorLost(answer == wayland::Answer::Answers);
}

// SDL, starting or making the window, waits on a compositor connection that failed: cut by a
// stop signal, or the compositor went away or cut this client off. The run ends from here,
// never returning into SDL: as at a stop, or as for a compositor lost at any other time.
void SdlDisplay::startStalled(void* self) {
  SdlDisplay& display = *static_cast<SdlDisplay*>(self);
  const int wake = display.options_.stopWakeFd;
  wayland::Answer answer = wayland::Answer::Stopped;
  if (!wayland::stopRequested(wake)) answer = wayland::askCompositor(wake, wayland::kCompositorAnswerMs);
  if (answer == wayland::Answer::Stopped || wayland::stopRequested(wake)) {
    // Ends as a closed window does, every output written, and then by the signal.
    display.options_.displayLost(true, "stopped");
  }
  display.compositorLost(answer == wayland::Answer::Answers);
}

// Ends the run for a lost compositor connection: as a closed window when the compositor still
// answers (`answers`), else as a fatal error naming the display.
void SdlDisplay::compositorLost(bool answers) {
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  const std::string detail = std::string("the connection to Wayland display ") +
                             (name != nullptr && *name != '\0' ? name : "wayland-0") + " was lost";
  if (options_.displayLost != nullptr) options_.displayLost(answers, detail.c_str());
  illegalFunctionCall("display", detail);
}

void SdlDisplay::handleEvent(const SDL_Event& event, KeyQueue& keys) {
  switch (event.type) {
    case SDL_QUIT: closeRequested_ = true; break;
    case SDL_WINDOWEVENT: handleWindowEvent(event); break;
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
      if (watched_ && event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
          x11::isDestroyOf(event.syswm.msg->msg.x11.event, watchedId_))
        closeRequested_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET: pictureStale_ = frameStale_ = true; break;
    case SDL_RENDER_DEVICE_RESET:
      if (presenter_ != nullptr) presenter_->reset();
      pictureStale_ = frameStale_ = true;
      break;
    default: break;
  }
}

void SdlDisplay::handleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: refit(); break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (presenter_ != nullptr) presenter_->exposed();
      frameStale_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: minimised_ = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      if (presenter_ != nullptr) presenter_->exposed();
      frameStale_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Decorations drawn by the program itself (libdecor on Wayland) change with the focus.
      if (presenter_ != nullptr) presenter_->exposed();
      frameStale_ = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: readRefreshRate(); break;
    default: break;
  }
}

void SdlDisplay::refit() {
  if (presenter_ != nullptr) presenter_->fit();
  pictureStale_ = frameStale_ = true;
}

void SdlDisplay::toggleFullScreen() {
  placement_.toggleFullScreen(window_.get());
  refit();
}

void SdlDisplay::readRefreshRate() {
  refreshRate_ = kAssumedRefreshRate;
  if (window_ == nullptr) return;
  const int index = SDL_GetWindowDisplayIndex(window_.get());
  SDL_DisplayMode mode;
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
    refreshRate_ = mode.refresh_rate;
}

void SdlDisplay::waitEvents(int timeoutMs) {
  if (timeoutMs == 0) return;
  // On X the wait is one poll of the connection and of the stop signals' wake-up pipe, which a
  // key (or any event) or a stop signal ends early; the event stays there for the next pump.
  // Events SDL holds already end it at once. A negative timeout waits for one of them.
  if (x11Display_ != nullptr) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return;
    quietSinceWait_ = !x11::waitForEvents(x11Display_, options_.stopWakeFd, timeoutMs);
    return;
  }
  // On Wayland likewise, on the compositor connection. The compositor's request for the next
  // picture comes this way too, so a picture held back for it is sent at the present after.
  if (waylandDisplay_ != nullptr) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return;
    wayland::waitForEvents(waylandDisplay_, options_.stopWakeFd, timeoutMs);
    return;
  }
  // Elsewhere a long wait sleeps in SDL's event wait. A short one simply sleeps: waking SDL's
  // event machinery costs a dozen system calls, and a key seen a few milliseconds later makes
  // no difference. An adopted window is never waited on by SDL: SDL wakes such a wait by
  // sending an event to the window on a second connection of its own, and when the window's
  // owner has destroyed it, the error comes back only as that connection closes, with Xlib's
  // default handler, which ends the process.
  if (window_ != nullptr && !adopted_ && timeoutMs > kShortWaitMs) {
    SDL_WaitEventTimeout(nullptr, timeoutMs);
  } else {
    // Without an X connection to wait on, an endless wait is a long sleep that a signal ends.
    sleepMilliseconds(timeoutMs < 0 ? 1000 : timeoutMs);
  }
}

}  // namespace boxel
