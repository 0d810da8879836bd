/*
 * Screensaver display for a Wayland compositor that offers the layer shell, on its own connection
 * rather than SDL's. open connects, binds the globals it needs from the registry and learns the
 * first output's mode, scale and logical size. enterGraphics makes one layer surface on the
 * background or overlay layer, anchored to every edge, and waits for its first configure. follow
 * acknowledges each configure and puts a black buffer of the new size under the picture, which a
 * WaylandShmPresenter draws. All state lives in Parts, so restore drops the surface and the
 * connection together by replacing it; a failed read ends in lost.
 */
#include "host/sdl/wayland_layer_display.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "host/sdl/wayland_connection.h"
#include "host/sdl/wayland_shm_presenter.h"
#include "xdg-output-unstable-v1-client.h"

// The layer shell's two interfaces, as the compositor knows them (Debian 12 ships no description
// of the protocol to generate them from): the requests and events Boxel uses, in the protocol's
// order, with their argument signatures.
extern "C" {
// Declared ahead because the argument types of get_layer_surface name it before its definition:
// new layer surface, surface, nullable output, then no types for the uint layer and the string
// namespace ("no?ous").
extern const wl_interface boxel_layer_surface_interface;
const wl_interface* const kGetLayerSurfaceTypes[] = {&boxel_layer_surface_interface, &wl_surface_interface,
                                                     &wl_output_interface, nullptr, nullptr};
// Four empty entries, enough for the longest argument list that uses it (set_margin's four ints).
const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
// Entry order is the request number: get_layer_surface is 0 and destroy 1; destroy's "3" means it
// exists only from version 3.
const wl_message kLayerShellRequests[] = {
    {"get_layer_surface", "no?ous", const_cast<const wl_interface**>(kGetLayerSurfaceTypes)},
    {"destroy", "3", const_cast<const wl_interface**>(kNoTypes)},
};
// Version 3, two requests, no events.
const wl_interface boxel_layer_shell_interface = {"zwlr_layer_shell_v1", 3, 2, kLayerShellRequests, 0, nullptr};
// Indexed by request number, which the constants below must match; "2u" marks set_layer as
// existing from version 2.
const wl_message kLayerSurfaceRequests[] = {
    {"set_size", "uu", const_cast<const wl_interface**>(kNoTypes)},
    {"set_anchor", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"set_exclusive_zone", "i", const_cast<const wl_interface**>(kNoTypes)},
    {"set_margin", "iiii", const_cast<const wl_interface**>(kNoTypes)},
    {"set_keyboard_interactivity", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"get_popup", "o", const_cast<const wl_interface**>(kNoTypes)},
    {"ack_configure", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
    {"set_layer", "2u", const_cast<const wl_interface**>(kNoTypes)},
};
// configure is event 0 and closed event 1, the order of LayerSurfaceListener's fields.
const wl_message kLayerSurfaceEvents[] = {
    {"configure", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"closed", "", const_cast<const wl_interface**>(kNoTypes)},
};
// Version 3, nine requests, two events.
const wl_interface boxel_layer_surface_interface = {"zwlr_layer_surface_v1", 3, 9,
                                                    kLayerSurfaceRequests,   2, kLayerSurfaceEvents};
}

namespace boxel {
namespace {

// Request numbers and values of the layer shell.
constexpr std::uint32_t kGetLayerSurface = 0;
// Indices into kLayerSurfaceRequests: ack_configure is entry 6, destroy entry 7.
constexpr std::uint32_t kSetAnchor = 1, kSetExclusiveZone = 2, kSetKeyboardInteractivity = 4, kAckConfigure = 6,
                        kDestroyLayerSurface = 7;
constexpr std::uint32_t kBackgroundLayer = 0, kOverlayLayer = 3;
constexpr std::uint32_t kAllEdges = 1 | 2 | 4 | 8;  // top, bottom, left, right

// libwayland calls a listener as an array of function pointers by event number, so the fields keep
// the order of kLayerSurfaceEvents.
struct LayerSurfaceListener {
  void (*configure)(void* data, wl_proxy* surface, std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void (*closed)(void* data, wl_proxy* surface);
};

}  // namespace

// Everything the connection made, so that replacing it (restore) or destroying it releases all of
// it.
struct WaylandLayerDisplay::Parts {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_proxy* layerShell = nullptr;
  std::uint32_t layerShellVersion = 0;
  wl_output* output = nullptr;  // the first output: its mode and logical size tell its scale
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  int modeWidth = 0, modeHeight = 0, refresh = 0;  // the output's mode, in device pixels and mHz
  int logicalWidth = 0, logicalHeight = 0;         // its size on the desktop (xdg_output)
  int outputScale = 1;                             // its whole scale (wl_output)
  wl_surface* surface = nullptr;
  wl_proxy* layerSurface = nullptr;
  wl_buffer* backing = nullptr;  // black, the layer surface's own, under the picture
  int width = 0, height = 0;     // the layer surface's size, in surface units
  std::uint32_t serial = 0;      // of the configure not yet acknowledged
  bool configured = false;       // a configure came since the last was acknowledged
  bool closed = false;           // the compositor will not show the surface any more
  std::unique_ptr<WaylandShmPresenter> presenter;
  Damage damage;
  bool graphics = false;
  bool pictureStale = true;
  std::uint64_t shownGeneration = 0;

  // The presenter goes first as it draws into the surface; objects go before the objects they were
  // made from, and the connection last.
  ~Parts() {
    presenter.reset();
    if (backing != nullptr) wl_buffer_destroy(backing);
    if (layerSurface != nullptr)
      wl_proxy_marshal_flags(layerSurface, kDestroyLayerSurface, nullptr, 0, WL_MARSHAL_FLAG_DESTROY);
    if (surface != nullptr) wl_surface_destroy(surface);
    if (xdgOutput != nullptr) zxdg_output_v1_destroy(xdgOutput);
    if (xdgOutputs != nullptr) zxdg_output_manager_v1_destroy(xdgOutputs);
    if (output != nullptr) wl_output_destroy(output);
    if (layerShell != nullptr) wl_proxy_destroy(layerShell);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (display != nullptr) wl_display_disconnect(display);
  }

  // The layer surface's size in device pixels: its size on the desktop times the output's
  // scale, the output's mode against its logical size where the compositor tells it (a
  // fractional scale), else its whole scale. The presenter takes the compositor's own preferred
  // scale instead where it is told one.
  WaylandShmPresenter::SurfaceSize size() const {
    // Whole-scale default: a 1280x720 surface at scale 2 is 2560x1440 pixels.
    WaylandShmPresenter::SurfaceSize result{width, height, width * outputScale, height * outputScale};
    if (logicalWidth > 0 && logicalHeight > 0 && modeWidth > 0 && modeHeight > 0) {
      // A rotated output reports its mode unrotated: mode 1920x1080 with logical 1080x1920 gives
      // across 1080, down 1920. Fractional example: logical width 1707 with mode width 2560,
      // surface width 1707 becomes 1707*2560/1707 = 2560 pixels.
      const bool turned = (modeWidth > modeHeight) != (logicalWidth > logicalHeight);
      const int across = turned ? modeHeight : modeWidth, down = turned ? modeWidth : modeHeight;
      result.pixelWidth = static_cast<int>(std::lround(static_cast<double>(width) * across / logicalWidth));
      result.pixelHeight = static_cast<int>(std::lround(static_cast<double>(height) * down / logicalHeight));
    }
    return result;
  }
};

namespace {

using Parts = WaylandLayerDisplay::Parts;

void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                std::int32_t refresh) {
  // Outputs announce every mode they support; only the one in use matters.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* parts = static_cast<Parts*>(data);
  parts->modeWidth = width;
  parts->modeHeight = height;
  parts->refresh = refresh;
}
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, std::int32_t factor) { static_cast<Parts*>(data)->outputScale = factor; }
constexpr wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone, outputScale, nullptr, nullptr};

void logicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* parts = static_cast<Parts*>(data);
  parts->logicalWidth = width;
  parts->logicalHeight = height;
}
void xdgOutputDone(void*, zxdg_output_v1*) {}
void xdgOutputName(void*, zxdg_output_v1*, const char*) {}
void xdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener{logicalPosition, logicalSize, xdgOutputDone, xdgOutputName,
                                                     xdgOutputDescription};

// Only the first global of each kind is bound, at no higher version than the tables here describe:
// a wl_compositor offered at 6 is bound at 4.
void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* parts = static_cast<Parts*>(data);
  auto bind = [&](const wl_interface& kind, std::uint32_t most) {
    return wl_registry_bind(registry, name, &kind, std::min(version, most));
  };
  if (parts->compositor == nullptr && std::strcmp(interface, wl_compositor_interface.name) == 0) {
    parts->compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
  } else if (parts->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    parts->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (parts->layerShell == nullptr && std::strcmp(interface, boxel_layer_shell_interface.name) == 0) {
    // Kept so that requests on the layer shell and on its layer surface are marshalled at the
    // bound version.
    parts->layerShellVersion = std::min(version, 3u);
    parts->layerShell = static_cast<wl_proxy*>(bind(boxel_layer_shell_interface, 3));
  } else if (parts->output == nullptr && std::strcmp(interface, wl_output_interface.name) == 0) {
    parts->output = static_cast<wl_output*>(bind(wl_output_interface, 2));
    wl_output_add_listener(parts->output, &kOutputListener, parts);
  } else if (parts->xdgOutputs == nullptr && std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    parts->xdgOutputs = static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, 2));
  }
}
void withdrawn(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener{announced, withdrawn};

// A zero width or height leaves the choice to the client, so the previous size stays; before any
// size it stays 0, which enterGraphics refuses.
void layerConfigure(void* data, wl_proxy*, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
  auto* parts = static_cast<Parts*>(data);
  parts->serial = serial;
  parts->configured = true;
  if (width > 0) parts->width = static_cast<int>(width);
  if (height > 0) parts->height = static_cast<int>(height);
}
void layerClosed(void* data, wl_proxy*) { static_cast<Parts*>(data)->closed = true; }
constexpr LayerSurfaceListener kLayerSurfaceListener{layerConfigure, layerClosed};

// The callback is destroyed in its own handler, as it fires once.
void syncDone(void* data, wl_callback* callback, std::uint32_t) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}
constexpr wl_callback_listener kSyncListener{syncDone};

// Reads and dispatches what the compositor sends, waiting up to timeoutMs (never, for a negative
// one) for something to come or for `wakeFd` to be readable. False when the connection failed.
bool readAndDispatch(wl_display* display, int wakeFd, int timeoutMs) {
  // prepare_read refuses while events are already queued, so those are dispatched until it
  // succeeds.
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  wl_display_flush(display);
  pollfd readable[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = poll(readable, wakeFd >= 0 ? 2 : 1, timeoutMs);
  // A hang-up or error is read too, so that read_events reports the failure; otherwise the
  // prepared read is cancelled, as each prepare needs a read or a cancel.
  if (ready > 0 && (readable[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  // Also false when the compositor set a protocol error on the connection.
  return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
}

// Waits until the compositor has answered everything sent so far. False when the connection
// failed or a stop signal came first.
bool roundTrip(wl_display* display, int wakeFd) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  while (!done) {
    if (!readAndDispatch(display, wakeFd, -1)) return false;
    pollfd woken{wakeFd, POLLIN, 0};
    // readAndDispatch returns true when only wakeFd woke it, so a stop signal is checked after
    // each pass; a zero-timeout poll does not wait.
    if (!done && wakeFd >= 0 && poll(&woken, 1, 0) > 0) return false;
  }
  return true;
}

// An all-black buffer of width x height (shared memory reads as zeros), or null.
wl_buffer* blackBuffer(wl_shm* shm, int width, int height) {
  // XRGB8888 is 4 bytes a pixel; the pool size is a 32-bit int, hence the cap. A 3840x2160 buffer
  // takes 33,177,600 bytes.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (width <= 0 || height <= 0 || bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  // A fresh memfd stretched by ftruncate reads as zeros, which is black in XRGB8888.
  const int fd = memfd_create("boxel-background", MFD_CLOEXEC);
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

std::unique_ptr<WaylandLayerDisplay> WaylandLayerDisplay::open(const SdlDisplayOptions& options) {
  // No named compositor: null, and makeDisplay falls back to SdlDisplay.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  wayland::quietLibraryMessages();
  std::unique_ptr<WaylandLayerDisplay> opened(new WaylandLayerDisplay(options));
  Parts& parts = *opened->parts_;
  parts.display = wl_display_connect(nullptr);
  if (parts.display == nullptr) return nullptr;
  wl_registry* registry = wl_display_get_registry(parts.display);
  wl_registry_add_listener(registry, &kRegistryListener, &parts);
  // The first round trip collects the registry's announcements. On failure or a stop signal the
  // returned null destroys Parts, which disconnects.
  const bool answered = roundTrip(parts.display, options.stopWakeFd);
  wl_registry_destroy(registry);
  // Layer shell, compositor and shm are needed; an output is not, and size then falls back to a
  // scale of 1.
  if (!answered || parts.layerShell == nullptr || parts.compositor == nullptr || parts.shm == nullptr) return nullptr;
  // The second round trip brings the output's mode and scale events and, with xdg_output, its
  // logical size, before any surface is sized.
  if (parts.xdgOutputs != nullptr && parts.output != nullptr) {
    parts.xdgOutput = zxdg_output_manager_v1_get_xdg_output(parts.xdgOutputs, parts.output);
    zxdg_output_v1_add_listener(parts.xdgOutput, &kXdgOutputListener, &parts);
  }
  if (!roundTrip(parts.display, options.stopWakeFd)) return nullptr;
  return opened;
}

WaylandLayerDisplay::WaylandLayerDisplay(const SdlDisplayOptions& options)
    : options_(options),
      parts_(std::make_unique<Parts>()) {}

WaylandLayerDisplay::~WaylandLayerDisplay() = default;

void WaylandLayerDisplay::enterGraphics() {
  Parts& parts = *parts_;
  // After restore the fresh Parts has no layer shell, so graphics cannot be entered again.
  if (parts.layerShell == nullptr) illegalFunctionCall("enterGraphicsMode", "the compositor connection is closed");
  // The surface is made once; entering graphics again after leaveGraphics only sets the flags
  // below.
  if (parts.surface == nullptr) {
    parts.surface = wl_compositor_create_surface(parts.compositor);
    const std::uint32_t layer = options_.overlay ? kOverlayLayer : kBackgroundLayer;
    // Arguments: the new id's placeholder, the surface, no output (the compositor picks one), the
    // layer and the namespace.
    parts.layerSurface =
        wl_proxy_marshal_flags(parts.layerShell, kGetLayerSurface, &boxel_layer_surface_interface,
                               parts.layerShellVersion, 0, nullptr, parts.surface, nullptr, layer, "boxel");
    wl_proxy_add_listener(parts.layerSurface,
                          reinterpret_cast<void (**)(void)>(const_cast<LayerSurfaceListener*>(&kLayerSurfaceListener)),
                          &parts);
    // The whole output, over (or under) what other surfaces keep for themselves; no keyboard.
    wl_proxy_marshal_flags(parts.layerSurface, kSetAnchor, nullptr, parts.layerShellVersion, 0, kAllEdges);
    // -1: covers the whole output, not pushed aside by other surfaces' exclusive zones.
    wl_proxy_marshal_flags(parts.layerSurface, kSetExclusiveZone, nullptr, parts.layerShellVersion, 0, -1);
    wl_proxy_marshal_flags(parts.layerSurface, kSetKeyboardInteractivity, nullptr, parts.layerShellVersion, 0, 0u);
    // A commit with no buffer asks the compositor for the first configure.
    wl_surface_commit(parts.surface);
    // A stop signal breaks out with no configure, and the check below then refuses.
    while (!parts.configured && !parts.closed) {
      if (!readAndDispatch(parts.display, options_.stopWakeFd, -1)) lost();
      pollfd woken{options_.stopWakeFd, POLLIN, 0};
      if (options_.stopWakeFd >= 0 && poll(&woken, 1, 0) > 0) break;
    }
    if (!parts.configured || parts.width <= 0 || parts.height <= 0) {
      illegalFunctionCall("enterGraphicsMode", "the compositor gave the layer surface no size");
    }
    // Runs before the presenter exists, so it only acknowledges and puts the black buffer under
    // the surface.
    follow();
    parts.presenter = WaylandShmPresenter::create(parts.display, parts.surface, parts.size());
    if (parts.presenter == nullptr) illegalFunctionCall("enterGraphicsMode", "the compositor takes no picture buffers");
    wl_surface_commit(parts.surface);  // places the picture's surface on it
    wl_display_flush(parts.display);
  }
  parts.graphics = true;
  parts.pictureStale = true;
}

// Acknowledges the compositor's configure, and shows the surface at its size: black under the
// picture, which the presenter makes again at the new size.
void WaylandLayerDisplay::follow() {
  Parts& parts = *parts_;
  // Nothing to do unless a configure came since the last acknowledgement.
  if (!parts.configured) return;
  parts.configured = false;
  wl_proxy_marshal_flags(parts.layerSurface, kAckConfigure, nullptr, parts.layerShellVersion, 0, parts.serial);
  // The old buffer is replaced by one of the configured size.
  if (parts.backing != nullptr) wl_buffer_destroy(parts.backing);
  parts.backing = blackBuffer(parts.shm, parts.width, parts.height);
  wl_surface_attach(parts.surface, parts.backing, 0, 0);
  wl_surface_damage(parts.surface, 0, 0, parts.width, parts.height);
  wl_surface_commit(parts.surface);
  // The presenter is rebuilt for the new size and must draw the whole picture again.
  if (parts.presenter != nullptr) {
    parts.presenter->resize(parts.size());
    parts.presenter->fit();
    parts.pictureStale = true;
  }
}

void WaylandLayerDisplay::leaveGraphics() {
  parts_->graphics = false;
  if (parts_->presenter != nullptr) {
    // A null screen draws the blank text screen, with whatever damage was recorded.
    parts_->presenter->draw(nullptr, parts_->damage);
    parts_->damage.clear();
  }
}

// The end of the run: the surface goes, and with it the picture.
void WaylandLayerDisplay::restore() { parts_ = std::make_unique<Parts>(); }

void WaylandLayerDisplay::present(const Screen& screen) {
  Parts& parts = *parts_;
  // Nothing is drawn before enterGraphics or once the compositor has closed the surface.
  if (parts.presenter == nullptr || parts.closed) return;
  // A stale picture, or a new generation with no recorded damage, is drawn whole; recorded damage
  // is drawn as it stands.
  if (parts.pictureStale || (screen.generation != parts.shownGeneration && parts.damage.empty()))
    parts.damage.addWhole();
  // Nothing changed and the presenter is not behind: no draw at all.
  if (parts.damage.empty() && !parts.presenter->behind()) return;
  // Text mode, or after leaveGraphics, shows the blank screen.
  const bool graphics = parts.graphics && screen.mode == ScreenMode::Graphics;
  parts.presenter->draw(graphics ? &screen : nullptr, parts.damage);
  parts.damage.clear();
  parts.shownGeneration = screen.generation;
  parts.pictureStale = false;
}

void WaylandLayerDisplay::readEvents(int timeoutMs) {
  if (parts_->display == nullptr) return;
  if (!readAndDispatch(parts_->display, options_.stopWakeFd, timeoutMs)) lost();
  // A configure read in this pass is answered at once.
  follow();
}

void WaylandLayerDisplay::pumpEvents(KeyQueue&) { readEvents(0); }

void WaylandLayerDisplay::waitEvents(int timeoutMs) {
  // A zero timeout reads nothing: pumpEvents has just read whatever was there.
  if (timeoutMs != 0) readEvents(timeoutMs);
}

double WaylandLayerDisplay::refreshRate() const {
  // wl_output reports millihertz: 59940 gives 59.94.
  return parts_->refresh > 0 ? parts_->refresh / 1000.0 : kAssumedRefreshRate;
}

bool WaylandLayerDisplay::closeRequested() const { return parts_->closed; }

Damage* WaylandLayerDisplay::damageRecord() { return &parts_->damage; }

// The compositor went away, or ended the connection: the run ends as a lost display does.
void WaylandLayerDisplay::lost() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string detail = std::string("the connection to Wayland display ") +
                             (name != nullptr && *name != '\0' ? name : "wayland-0") + " was lost";
  if (options_.displayLost != nullptr) {
    // The compositor is asked on a new connection, for at most one second, whether it still runs:
    // if it answers, the surface was only cut off, as a closed window.
    const wayland::Answer answer = wayland::askCompositor(options_.stopWakeFd, 1000);
    options_.displayLost(answer == wayland::Answer::Answers, detail.c_str());
  }
  // Reached when no displayLost was given, as displayLost itself never returns.
  illegalFunctionCall("display", detail);
}

}  // namespace boxel
