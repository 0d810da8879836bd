#include "host/sdl/layer_shell_display.h"

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "host/sdl/wayland_connection.h"
#include "host/sdl/wayland_layer_shell.h"
#include "host/sdl/wayland_shm_presenter.h"
#include "host/sdl/wayland_socket.h"

namespace boxel {

namespace {

// wl_output's transforms that turn the output a quarter: its mode is then the surface's size
// crossed over.
bool turnsQuarter(std::int32_t transform) {
  return transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
         transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

bool readable(int fd) {
  if (fd < 0) return false;
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

double monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string displayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && *name != '\0' ? name : "wayland-0";
}

}  // namespace

struct Output {
  wl_output* output = nullptr;
  int modeWidth = 0, modeHeight = 0;  // the current mode, in device pixels
  int refreshMilliHz = 0;
  std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int scale = 1;
};

// Everything on the connection. The surface that has the layer role gets one black buffer of
// its size (it never changes); the presenter lays its picture over it on a surface of its own,
// as it does over an SDL window.
struct LayerShellDisplay::Parts {
  // Lets a stop signal cut the connection: the presenter's round trips wait on it without end.
  std::unique_ptr<wayland::StopCut> stopCut;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  layer_shell::Shell* shell = nullptr;
  std::vector<Output> outputs;  // reserved at the start: their addresses are the listeners' data
  wl_surface* surface = nullptr;
  layer_shell::LayerSurface* layer = nullptr;
  const Output* shownOn = nullptr;  // the output the surface entered last
  wl_buffer* black = nullptr;
  int blackWidth = 0, blackHeight = 0;
  int width = 0, height = 0;  // the surface's size, as the compositor configured it
  std::uint32_t serial = 0;   // of the configure not yet acknowledged
  bool configurePending = false;
  bool configured = false;  // a first configure came
  bool outputChanged = false;
  bool closed = false;
  bool synced = false;  // the last round trip was answered

  ~Parts() {
    if (black != nullptr) wl_buffer_destroy(black);
    if (layer != nullptr) layer_shell::destroy(layer);
    if (surface != nullptr) wl_surface_destroy(surface);
    for (Output& each : outputs)
      if (each.output != nullptr) wl_output_destroy(each.output);
    if (shell != nullptr) layer_shell::destroy(shell);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
  }

  // The surface's size in device pixels, where the output it is on tells them: the surface
  // covers the output, whose mode is its size in device pixels, at any scale, fractional ones
  // too. Otherwise the output's whole scale, or none.
  WaylandShmPresenter::SurfaceSize size() const {
    WaylandShmPresenter::SurfaceSize size{width, height, width, height};
    if (shownOn == nullptr) return size;
    const bool crossed = turnsQuarter(shownOn->transform);
    const int modeWidth = crossed ? shownOn->modeHeight : shownOn->modeWidth;
    const int modeHeight = crossed ? shownOn->modeWidth : shownOn->modeHeight;
    if (modeWidth >= width && modeHeight >= height && modeWidth > 0) {
      size.pixelWidth = modeWidth;
      size.pixelHeight = modeHeight;
    } else {
      size.pixelWidth = width * std::max(shownOn->scale, 1);
      size.pixelHeight = height * std::max(shownOn->scale, 1);
    }
    return size;
  }
};

namespace {

using Parts = LayerShellDisplay::Parts;

void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                std::int32_t refresh) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->modeWidth = width;
  output->modeHeight = height;
  output->refreshMilliHz = refresh;
}

void outputDone(void*, wl_output*) {}

void outputScale(void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = factor; }

void outputTransform(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t transform) {
  static_cast<Output*>(data)->transform = transform;
}

// Bound at version 2 at most: the name and description of later versions never come.
void outputText(void*, wl_output*, const char*) {}

constexpr wl_output_listener kOutputListener{outputTransform, outputMode, outputDone,
                                             outputScale,     outputText, outputText};

// The outputs a machine may have at once; more are not followed (the surface then takes its
// size in device pixels from its size alone).
constexpr std::size_t kMostOutputs = 16;

void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* parts = static_cast<Parts*>(data);
  if (parts->compositor == nullptr && std::strcmp(interface, wl_compositor_interface.name) == 0) {
    parts->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (parts->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    parts->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (parts->shell == nullptr && std::strcmp(interface, layer_shell::kShellInterface.name) == 0) {
    parts->shell = static_cast<layer_shell::Shell*>(wl_registry_bind(registry, name, &layer_shell::kShellInterface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && parts->outputs.size() < kMostOutputs) {
    Output& output = parts->outputs.emplace_back();
    output.output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2U)));
    wl_output_add_listener(output.output, &kOutputListener, &output);
  }
}

void withdrawn(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{announced, withdrawn};

void entered(void* data, wl_surface*, wl_output* output) {
  auto* parts = static_cast<Parts*>(data);
  for (const Output& each : parts->outputs) {
    if (each.output == output && parts->shownOn != &each) {
      parts->shownOn = &each;
      parts->outputChanged = true;
    }
  }
}

void left(void*, wl_surface*, wl_output*) {}

constexpr wl_surface_listener kSurfaceListener{entered, left};

void configured(void* data, layer_shell::LayerSurface*, std::uint32_t serial, std::uint32_t width,
                std::uint32_t height) {
  auto* parts = static_cast<Parts*>(data);
  parts->serial = serial;
  parts->width = static_cast<int>(width);
  parts->height = static_cast<int>(height);
  parts->configurePending = parts->configured = true;
}

void closedByCompositor(void* data, layer_shell::LayerSurface*) { static_cast<Parts*>(data)->closed = true; }

constexpr layer_shell::SurfaceListener kLayerListener{configured, closedByCompositor};

void synced(void* data, wl_callback* callback, std::uint32_t) {
  static_cast<Parts*>(data)->synced = true;
  wl_callback_destroy(callback);
}

constexpr wl_callback_listener kSyncListener{synced};

// A black buffer of width x height: a shared-memory file reads as zeros, and is never written.
wl_buffer* blackBuffer(wl_shm* shm, int width, int height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (width <= 0 || height <= 0 || bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const int fd = memfd_create("boxel-black", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  close(fd);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  return buffer;
}

}  // namespace

bool rootIsWaylandLayer(const SdlDisplayOptions& options) {
  if (!options.root || options.adoptWindow.has_value()) return false;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return false;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver == nullptr || std::strcmp(driver, "x11") != 0;
}

LayerShellDisplay::LayerShellDisplay(SdlDisplayOptions options) : options_(options) {}

LayerShellDisplay::~LayerShellDisplay() { restore(); }

void LayerShellDisplay::enterGraphics() {
  if (parts_ == nullptr) {
    try {
      if (!start()) return;  // a stop signal, or the surface closed before it was shown
    } catch (...) {
      restore();
      throw;
    }
  }
  graphics_ = true;
  pictureStale_ = frameStale_ = true;
}

// Connects, finds the layer shell and makes the surface; waits for the compositor's first
// configure, which gives the surface its size. False when a stop signal came first, or the
// compositor closed the surface at once.
bool LayerShellDisplay::start() {
  wayland::quietLibraryMessages();
  parts_ = std::make_unique<Parts>();
  Parts& parts = *parts_;
  parts.outputs.reserve(kMostOutputs);
  parts.stopCut = std::make_unique<wayland::StopCut>(options_.stopWakeFd);
  parts.display = wl_display_connect(nullptr);
  parts.stopCut->started();
  if (parts.display == nullptr)
    illegalFunctionCall("enterGraphicsMode", "--root: the Wayland display " + displayName() + " could not be reached");
  parts.registry = wl_display_get_registry(parts.display);
  wl_registry_add_listener(parts.registry, &kRegistryListener, &parts);
  // One round trip for the globals, one more for what the outputs then tell of themselves.
  for (int round = 0; round < 2; ++round) {
    parts.synced = false;
    wl_callback_add_listener(wl_display_sync(parts.display), &kSyncListener, &parts);
    if (!waitFor(parts.synced)) return false;
  }
  if (parts.shell == nullptr)
    illegalFunctionCall("enterGraphicsMode", "--root: the Wayland compositor on " + displayName() +
                                                 " offers no desktop layers (the layer-shell protocol); run "
                                                 "without --root, or with --window");
  if (parts.compositor == nullptr || parts.shm == nullptr)
    illegalFunctionCall("enterGraphicsMode",
                        "--root: the Wayland compositor on " + displayName() + " offers no shared-memory buffers");

  parts.surface = wl_compositor_create_surface(parts.compositor);
  wl_surface_add_listener(parts.surface, &kSurfaceListener, &parts);
  // Anchored to every edge with a size of 0 x 0: the compositor gives it the output's size; an
  // exclusive zone of -1 keeps it under panels too, rather than beside them.
  const auto layer = options_.overlay ? layer_shell::Layer::Overlay : layer_shell::Layer::Background;
  parts.layer = layer_shell::getLayerSurface(parts.shell, parts.surface, nullptr, layer, "boxel");
  layer_shell::addListener(parts.layer, &kLayerListener, &parts);
  layer_shell::setSize(parts.layer, 0, 0);
  layer_shell::setAnchor(parts.layer, layer_shell::kAnchorAllEdges);
  layer_shell::setExclusiveZone(parts.layer, -1);
  layer_shell::setKeyboardInteractivity(parts.layer, layer_shell::kNoKeyboard);
  // The first commit carries no buffer: the compositor answers it with the first configure.
  wl_surface_commit(parts.surface);
  if (!waitFor(parts.configured)) return false;
  if (parts.closed) {
    closeRequested_ = true;
    return false;
  }
  applyConfigure();
  return presenter_ != nullptr;
}

// Reads and dispatches the connection until `done` (set by a listener) or the surface closed.
// False when a stop signal came first.
bool LayerShellDisplay::waitFor(const bool& done) {
  while (!done && !parts_->closed) {
    if (readable(options_.stopWakeFd)) return false;
    readEvents(-1);
  }
  return true;
}

// Acknowledges the compositor's last configure and follows it: a black buffer of the new size
// for the surface, and the presenter's buffers made anew. Committed at once, with the
// acknowledgement, as the protocol asks.
void LayerShellDisplay::applyConfigure() {
  Parts& parts = *parts_;
  if (parts.configurePending) layer_shell::ackConfigure(parts.layer, parts.serial);
  parts.configurePending = parts.outputChanged = false;
  if (parts.width <= 0 || parts.height <= 0)
    illegalFunctionCall("enterGraphicsMode", "--root: the Wayland compositor gave the desktop layer no size");
  if (parts.black == nullptr || parts.width != parts.blackWidth || parts.height != parts.blackHeight) {
    if (parts.black != nullptr) wl_buffer_destroy(parts.black);
    parts.black = blackBuffer(parts.shm, parts.width, parts.height);
    if (parts.black == nullptr) {
      if (!failedOnLiveConnection()) return;
      illegalFunctionCall("enterGraphicsMode", "--root: no shared memory for the picture");
    }
    parts.blackWidth = parts.width;
    parts.blackHeight = parts.height;
  }
  if (presenter_ == nullptr) {
    presenter_ = WaylandShmPresenter::create(parts.display, parts.surface, parts.size());
    if (presenter_ == nullptr) {
      if (!failedOnLiveConnection()) return;
      illegalFunctionCall("enterGraphicsMode", "--root: no shared-memory buffers for the picture");
    }
  } else {
    presenter_->resize(parts.size());
    presenter_->fit();
  }
  // The presenter's own surface takes its place over this one with this commit.
  wl_surface_attach(parts.surface, parts.black, 0, 0);
  wl_surface_damage(parts.surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(parts.surface);
  wl_display_flush(parts.display);
  pictureStale_ = frameStale_ = true;
}

// Reads what the compositor sent, waiting up to timeoutMs for it (a negative timeout: until
// something comes) or for a stop signal, and dispatches it. The presenter's events go to its
// own queue, which it dispatches itself.
void LayerShellDisplay::readEvents(int timeoutMs) {
  wl_display* display = parts_->display;
  while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
  wl_display_flush(display);
  pollfd ready[2] = {{wl_display_get_fd(display), POLLIN, 0}, {options_.stopWakeFd, POLLIN, 0}};
  if (poll(ready, options_.stopWakeFd >= 0 ? 2 : 1, timeoutMs) > 0 && (ready[0].revents & (POLLIN | POLLHUP | POLLERR)))
    wl_display_read_events(display);
  else
    wl_display_cancel_read(display);
  wl_display_dispatch_pending(display);
  checkConnection();
}

// A lost connection ends the run as SDL's window's does: a closed window when the compositor
// still runs (it cut this client off), a fatal error when it is gone.
void LayerShellDisplay::checkConnection() {
  if (wl_display_get_error(parts_->display) == 0) return;
  // A compositor going away may still take a connection: only an answer to a round trip tells
  // that it runs on.
  const wayland::Answer answer = wayland::askCompositor(options_.stopWakeFd, wayland::kCompositorAnswerMs);
  if (answer == wayland::Answer::Stopped || wayland::stopRequested(options_.stopWakeFd)) return;
  const std::string detail = "the connection to Wayland display " + displayName() + " was lost";
  if (options_.displayLost != nullptr) options_.displayLost(answer == wayland::Answer::Answers, detail.c_str());
  illegalFunctionCall("display", detail);
}

// After a step of the start failed: a lost connection ends the run as such (checkConnection
// throws), a stop signal that cut it leaves the start to end quietly (false); true when the
// connection is sound and the failure is the step's own.
bool LayerShellDisplay::failedOnLiveConnection() {
  checkConnection();
  return wl_display_get_error(parts_->display) == 0;
}

void LayerShellDisplay::leaveGraphics() {
  graphics_ = false;
  frameStale_ = true;
  if (presenter_ != nullptr) {
    presenter_->draw(nullptr, damage_);
    damage_.clear();
    frameStale_ = false;
  }
}

void LayerShellDisplay::restore() {
  presenter_.reset();
  parts_.reset();
  graphics_ = false;
}

void LayerShellDisplay::present(const Screen& screen) {
  if (presenter_ == nullptr || closeRequested_) return;
  if (pictureStale_ || (screen.generation != shownGeneration_ && damage_.empty())) damage_.addWhole();
  if (damage_.empty() && !frameStale_ && !presenter_->behind()) return;
  const bool graphics = graphics_ && screen.mode == ScreenMode::Graphics;
  if (options_.showFps && graphics && rates_.pictureShown(monotonicMs())) presenter_->setOverlay(rates_.text());
  presenter_->draw(graphics ? &screen : nullptr, damage_);
  damage_.clear();
  shownGeneration_ = screen.generation;
  pictureStale_ = frameStale_ = false;
}

// No keys come: the surface asks for no keyboard. What the compositor sent is dispatched
// without waiting; a new size or output is followed, and a closed surface ends the run as a
// closed window does.
void LayerShellDisplay::pumpEvents(KeyQueue&) {
  if (parts_ == nullptr) return;
  readEvents(0);
  if (parts_->closed) closeRequested_ = true;
  if (closeRequested_ || presenter_ == nullptr) return;
  if (parts_->configurePending || parts_->outputChanged) applyConfigure();
}

void LayerShellDisplay::waitEvents(int timeoutMs) {
  if (timeoutMs == 0) return;
  if (parts_ == nullptr) {
    pollfd wake{options_.stopWakeFd, POLLIN, 0};
    poll(&wake, options_.stopWakeFd >= 0 ? 1 : 0, timeoutMs < 0 ? 1000 : timeoutMs);
    return;
  }
  readEvents(timeoutMs);
}

double LayerShellDisplay::refreshRate() const {
  if (parts_ != nullptr && parts_->shownOn != nullptr && parts_->shownOn->refreshMilliHz > 0)
    return parts_->shownOn->refreshMilliHz / 1000.0;
  return kAssumedRefreshRate;
}

}  // namespace boxel
