#include "host/sdl/wayland_shm_presenter.h"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "fractional-scale-v1-client.h"
#include "host/sdl/wayland_output_scale.h"
#include "host/sdl/window_system.h"
#include "viewporter-client.h"

namespace boxel {

// The Wayland objects, all on a queue of Boxel's own, so that the buffers' releases and the
// frame callbacks are dispatched here and never by SDL's pump.
//
// The picture goes on a surface of Boxel's own placed over SDL's window surface (a subsurface,
// updated on its own): SDL damages its window surface whole after every frame the compositor
// shows, which would make the compositor paint the whole window again for each picture. SDL's
// surface needs a buffer for the window to be shown; once the window is shown it gets the
// smallest one it may have (see fit), as a compositor that composites every surface of a window
// whole (kwin drawing with QPainter) would otherwise copy a second window-sized buffer for every
// picture. The window's size is then the picture surface's, which covers it: that surface
// therefore takes the pointer (see createOn).
//
// At a fractional desktop scale (1.25, 1.5, 1.75) the buffers are made in the device pixels of
// that scale and shown through a viewport at the surface's size, so that the compositor copies
// them and never resamples them. The scale is the compositor's own preferred scale for the
// window where it tells it (wp_fractional_scale_v1), else that of the outputs the picture is on
// (their modes against their logical sizes, from xdg_output), followed here, as SDL's window
// size in pixels keeps the scale the window had when it entered its output.
struct BlackBuffer {
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;
};

struct WaylandShmPresenter::Parts {
  wl_display* display = nullptr;
  wl_surface* windowSurface = nullptr;  // SDL's
  wl_event_queue* queue = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  wl_surface* surface = nullptr;  // the picture's
  wl_subsurface* subsurface = nullptr;
  BlackBuffer backing;                // SDL's surface's black buffer of the window's size
  BlackBuffer unit;                   // the same, one unit small, where SDL's surface may take it
  wl_buffer* attached = nullptr;      // the one of them that SDL's surface holds, if any
  bool placed = false;                // the window has been shown at its size (see fit)
  bool decoratingCompositor = false;  // the compositor draws windows' decorations (xdg-decoration)
  wl_callback* frame = nullptr;       // the frame callback awaited, if any
  bool damageInBuffer = false;        // the compositor takes damage in buffer pixels
  wp_viewporter* viewporter = nullptr;
  wp_viewport* viewport = nullptr;  // the picture surface's: its buffer shown at the surface's size
  bool viewportSet = false;         // the viewport has a destination (not the buffer scale's size)
  wp_fractional_scale_manager_v1* fractionalManager = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;  // the window's preferred scale, if the compositor tells it
  std::uint32_t preferredScale = 0;              // in 120ths; 0 until told
  bool scaleChanged = false;                     // told a new one since the buffers were made
  std::optional<wayland::OutputScales> outputs;  // the outputs the picture is on, and their scales

  ~Parts() {
    outputs.reset();
    if (frame != nullptr) wl_callback_destroy(frame);
    if (fractional != nullptr) wp_fractional_scale_v1_destroy(fractional);
    if (fractionalManager != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalManager);
    if (viewport != nullptr) wp_viewport_destroy(viewport);
    if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
    if (backing.buffer != nullptr) wl_buffer_destroy(backing.buffer);
    if (unit.buffer != nullptr) wl_buffer_destroy(unit.buffer);
    if (subsurface != nullptr) wl_subsurface_destroy(subsurface);
    if (surface != nullptr) wl_surface_destroy(surface);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (display != nullptr) wl_display_flush(display);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }

  void dispatch() const { wl_display_dispatch_queue_pending(display, queue); }
};

namespace {

constexpr std::uint32_t kCompositorVersion = WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;

void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* parts = static_cast<WaylandShmPresenter::Parts*>(data);
  auto bind = [&](const wl_interface& kind, std::uint32_t most) {
    return wl_registry_bind(registry, name, &kind, std::min(version, most));
  };
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) parts->decoratingCompositor = true;
  parts->outputs->announced(registry, name, interface, version);
  if (parts->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    parts->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (parts->compositor == nullptr && std::strcmp(interface, wl_compositor_interface.name) == 0) {
    parts->compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, kCompositorVersion));
  } else if (parts->subcompositor == nullptr && std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    parts->subcompositor = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
  } else if (parts->viewporter == nullptr && std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    parts->viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
  } else if (parts->fractionalManager == nullptr &&
             std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    parts->fractionalManager =
        static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
  }
}

void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  auto* parts = static_cast<WaylandShmPresenter::Parts*>(data);
  if (scale == parts->preferredScale) return;
  parts->preferredScale = scale;
  parts->scaleChanged = true;
}

constexpr wp_fractional_scale_v1_listener kFractionalScaleListener{preferredScale};

void withdrawn(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{announced, withdrawn};

// An anonymous shared-memory file of `bytes` bytes, or -1.
int sharedMemory(std::size_t bytes) {
  const int fd = memfd_create("boxel-picture", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The buffer scale SDL 2.26.5 gives its window's surface, or 0 where it shows that surface
// through a viewport of its own instead (whose source rectangle is the window's size in pixels,
// so a buffer must be at least that large there, and a second viewport on the surface would be
// an error). SDL makes that viewport when the compositor offers viewports, the window allows
// high resolution (Boxel's do), the full screen is not an emulated mode (Boxel's is the
// desktop's) and its scale for the window is not a whole number; the scale is the largest of its
// displays' (the native mode's width over the logical width). Otherwise the buffer scale is that
// scale rounded up, which the window's size in pixels is exactly a multiple of. A fractional
// scale that the rounding to pixels hides (a display a few pixels off a whole scale, with a small
// window) is found through the displays' modes.
int sdlBufferScale(const WaylandShmPresenter::SurfaceSize& size) {
  if (size.width <= 0 || size.height <= 0 || size.pixelWidth % size.width != 0 || size.pixelHeight % size.height != 0)
    return 0;
  const int scale = size.pixelWidth / size.width;
  if (scale < 1 || size.pixelHeight / size.height != scale) return 0;
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_DisplayMode native, logical;
    if (SDL_GetDisplayMode(display, 0, &native) != 0 || SDL_GetDesktopDisplayMode(display, &logical) != 0 ||
        logical.w <= 0)
      return 0;
    if (native.w % logical.w != 0) return 0;
  }
  return scale;
}

}  // namespace

std::unique_ptr<WaylandShmPresenter> WaylandShmPresenter::create(SDL_Window* window) {
  const WindowSystem on = windowSystemOf(window);
  if (!on.onWayland()) return nullptr;
  return createOn(on.wayland, on.waylandSurface, window, {});
}

std::unique_ptr<WaylandShmPresenter> WaylandShmPresenter::create(wl_display* display, wl_surface* parent,
                                                                 const SurfaceSize& size) {
  return createOn(display, parent, nullptr, size);
}

std::unique_ptr<WaylandShmPresenter> WaylandShmPresenter::createOn(wl_display* display, wl_surface* parent,
                                                                   SDL_Window* window, const SurfaceSize& size) {
  auto parts = std::make_unique<Parts>();
  parts->display = display;
  parts->windowSurface = parent;
  if (parts->display == nullptr || parts->windowSurface == nullptr) return nullptr;
  parts->queue = wl_display_create_queue(parts->display);
  if (parts->queue == nullptr) return nullptr;
  parts->outputs.emplace();

  // The compositor's globals, bound through a registry of this queue's own.
  auto* displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(parts->display));
  if (displayOnQueue == nullptr) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue), parts->queue);
  wl_registry* registry = wl_display_get_registry(displayOnQueue);
  wl_proxy_wrapper_destroy(displayOnQueue);
  if (registry == nullptr) return nullptr;
  wl_registry_add_listener(registry, &kRegistryListener, parts.get());
  wl_display_roundtrip_queue(parts->display, parts->queue);
  wl_registry_destroy(registry);
  if (parts->shm == nullptr || parts->compositor == nullptr || parts->subcompositor == nullptr) return nullptr;

  parts->surface = wl_compositor_create_surface(parts->compositor);
  if (parts->surface == nullptr) return nullptr;
  parts->subsurface = wl_subcompositor_get_subsurface(parts->subcompositor, parts->surface, parts->windowSurface);
  if (parts->subsurface == nullptr) return nullptr;
  wl_subsurface_set_desync(parts->subsurface);
  if (window != nullptr) {
    // SDL's surface under the picture is as small as a buffer can be, so the picture's surface
    // takes the pointer (and touch) over the window, or clicks would reach what lies behind it.
    // SDL 2.26.5 takes input events only for surfaces it made: its pointer, keyboard and tablet
    // handlers check the proxy's tag (its own static "sdl-window" tag) and then read the
    // surface's user data as its window; its touch handlers read the user data unchecked. With
    // SDL's tag and user data this surface is taken as SDL's window itself. That holds as the
    // surface lies at the window's origin (the coordinates are the window's) and is destroyed
    // before the window (the presenter goes first). Its own listener (the outputs it enters)
    // never reads the user data.
    wl_proxy_set_tag(reinterpret_cast<wl_proxy*>(parts->surface),
                     wl_proxy_get_tag(reinterpret_cast<wl_proxy*>(parts->windowSurface)));
    parts->outputs->follow(parts->surface, wl_surface_get_user_data(parts->windowSurface));
  } else {
    parts->outputs->follow(parts->surface, nullptr);
    // On a surface of Boxel's own the pointer stays with that surface underneath.
    wl_region* nowhere = wl_compositor_create_region(parts->compositor);
    wl_surface_set_input_region(parts->surface, nowhere);
    wl_region_destroy(nowhere);
  }
  parts->damageInBuffer =
      wl_proxy_get_version(reinterpret_cast<wl_proxy*>(parts->surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  if (parts->viewporter != nullptr) parts->viewport = wp_viewporter_get_viewport(parts->viewporter, parts->surface);
  // The scale is asked for the window's own surface, whose size the compositor's rounding rule
  // is stated for (nothing else asks for it: SDL 2.26 does not know the protocol). The answer
  // comes once the window is on an output, and again whenever it changes; fit() takes it.
  if (parts->fractionalManager != nullptr && parts->viewport != nullptr) {
    parts->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(parts->fractionalManager, parent);
    wp_fractional_scale_v1_add_listener(parts->fractional, &kFractionalScaleListener, parts.get());
  }

  std::unique_ptr<WaylandShmPresenter> presenter(new WaylandShmPresenter(window, std::move(parts)));
  presenter->given_ = size;
  presenter->fit();
  if (presenter->mapping_ == nullptr) return nullptr;
  return presenter;
}

WaylandShmPresenter::WaylandShmPresenter(SDL_Window* window, std::unique_ptr<Parts> parts)
    : window_(window),
      parts_(std::move(parts)) {
  // Room for the largest picture the display can show, so that resizing allocates nothing more:
  // its largest mode is in device pixels (SDL lists the output's own mode first when the
  // desktop is scaled).
  if (window_ == nullptr) return;
  SDL_DisplayMode largest;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (SDL_GetDisplayMode(display, 0, &largest) == 0 || SDL_GetDesktopDisplayMode(display, &largest) == 0)
    scaler_.reserve(largest.w, largest.h);
}

WaylandShmPresenter::~WaylandShmPresenter() { dropBuffers(); }

void WaylandShmPresenter::dropBuffers() {
  for (Slot& slot : slots_) {
    if (slot.buffer != nullptr) wl_buffer_destroy(slot.buffer);
    slot = Slot{};
  }
  if (mapping_ != nullptr) munmap(mapping_, mappingBytes_);
  lastSent_ = nullptr;
  mapping_ = nullptr;
  mappingBytes_ = 0;
  width_ = height_ = 0;
}

// Both buffers live in one anonymous shared-memory file, handed to the compositor as one pool.
bool WaylandShmPresenter::makeBuffers(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  const std::size_t total = bytes * kBuffers;
  if (total > static_cast<std::size_t>(INT32_MAX)) return false;
  const int fd = sharedMemory(total);
  if (fd < 0) return false;
  void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapping == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(parts_->shm, fd, static_cast<std::int32_t>(total));
  close(fd);  // the compositor has its own copy of the descriptor once the request is sent
  mapping_ = mapping;
  mappingBytes_ = total;
  for (int i = 0; i < kBuffers; ++i) {
    Slot& slot = slots_[static_cast<std::size_t>(i)];
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(bytes * i), width, height,
                                                  static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    static constexpr wl_buffer_listener kBufferListener{released};
    wl_buffer_add_listener(buffer, &kBufferListener, &slot);
    slot.buffer = buffer;
    slot.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mapping) + bytes * i);
  }
  wl_shm_pool_destroy(pool);  // the buffers keep the memory; the pool itself is no longer needed
  width_ = width;
  height_ = height;
  return true;
}

// SDL's surface lies under the picture, which covers the window whole; it needs a buffer only
// for the window to be mapped. `black` becomes a black buffer of width x height (none for 0),
// made again only when that size changes. Black, never written.
void WaylandShmPresenter::makeBlack(BlackBuffer& black, int width, int height) {
  if (black.buffer != nullptr && width == black.width && height == black.height) return;
  if (black.buffer != nullptr) {
    if (parts_->attached == black.buffer) parts_->attached = nullptr;
    wl_buffer_destroy(black.buffer);
  }
  black = BlackBuffer{};
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (width <= 0 || height <= 0 || bytes > static_cast<std::size_t>(INT32_MAX)) return;
  const int fd = sharedMemory(bytes);  // reads as zeros: black, never written
  if (fd < 0) return;
  wl_shm_pool* pool = wl_shm_create_pool(parts_->shm, fd, static_cast<std::int32_t>(bytes));
  close(fd);
  black.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  black.width = width;
  black.height = height;
}

void WaylandShmPresenter::released(void* data, wl_buffer*) { static_cast<Slot*>(data)->held = false; }

void WaylandShmPresenter::frameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* presenter = static_cast<WaylandShmPresenter*>(data);
  wl_callback_destroy(callback);
  presenter->parts_->frame = nullptr;
  presenter->waitingForFrame_ = false;
}

// The buffers take the window's size in device pixels; a new size makes new buffers (which
// start black), and everything is sent again. At a whole scale the buffer scale says it; at any
// other the viewport shows the buffers at the surface's size. Without a viewport (an old
// compositor) the picture is made at the next whole scale above and the compositor shrinks it.
void WaylandShmPresenter::fit() {
  parts_->dispatch();
  parts_->scaleChanged = false;
  SurfaceSize size = given_;
  if (window_ != nullptr) {
    SDL_GetWindowSize(window_, &size.width, &size.height);
    SDL_GetWindowSizeInPixels(window_, &size.pixelWidth, &size.pixelHeight);
  }
  if (size.width <= 0 || size.height <= 0) return;
  int width = size.pixelWidth, height = size.pixelHeight;
  if (parts_->preferredScale > 0) {
    width = scaledLength(size.width, static_cast<int>(parts_->preferredScale));
    height = scaledLength(size.height, static_cast<int>(parts_->preferredScale));
  } else if (const wayland::OutputScale on = parts_->outputs->scale(); on.known()) {
    // SDL's size in pixels holds the scale of the output when the window entered it: a scale
    // changed since is taken from the outputs (a pixel's difference is SDL's rounding).
    const int followedWidth = on.pixelsOf(size.width), followedHeight = on.pixelsOf(size.height);
    if (std::abs(followedWidth - width) > 1 || std::abs(followedHeight - height) > 1) {
      width = followedWidth;
      height = followedHeight;
    }
  }
  parts_->outputs->takeChange();
  width = std::max(width, size.width);
  height = std::max(height, size.height);
  const bool whole = width % size.width == 0 && height % size.height == 0 && width / size.width == height / size.height;
  const bool viewport = !whole && parts_->viewport != nullptr;
  scale_ = whole ? width / size.width : 1;
  if (!whole && !viewport) {
    scale_ = (width + size.width - 1) / size.width;
    width = size.width * scale_;
    height = size.height * scale_;
  }
  if (viewport) {
    wp_viewport_set_destination(parts_->viewport, size.width, size.height);
  } else if (parts_->viewportSet) {
    wp_viewport_set_destination(parts_->viewport, -1, -1);
  }
  parts_->viewportSet = viewport;
  surfaceWidth_ = size.width;
  surfaceHeight_ = size.height;
  if (width != width_ || height != height_ || mapping_ == nullptr) {
    dropBuffers();
    if (!makeBuffers(width, height)) return;
  }
  if (window_ != nullptr) {
    // SDL sets its surface's buffer scale, or shows it through a viewport of its own (see
    // sdlBufferScale). The buffer is one surface unit at that scale, or, under SDL's viewport,
    // the size that viewport crops (the window's size in pixels). The first buffer is the
    // window's size all the same: a compositor places a new window by the size of its surface
    // (Weston by SDL's surface alone, at random within the output), and a window placed as one
    // unit would lie partly off the output; send() swaps the small one in once it is shown.
    // Only on compositors that decorate windows themselves (sway, kwin), which size and place
    // a window by its geometry: Weston (which has no decorations of its own) also places a
    // full-screen window by SDL's surface alone, and left it where the window had been.
    const int unit = parts_->decoratingCompositor ? sdlBufferScale(size) : 0;
    makeBlack(parts_->unit, unit, unit);
    const bool small = unit > 0 && parts_->placed;
    makeBlack(parts_->backing, small ? 0 : size.pixelWidth, small ? 0 : size.pixelHeight);
  }
  picture_ = pictureRect(width_, height_);
  scaler_.setSize(picture_.width, picture_.height);
  for (Slot& slot : slots_) slot.current = false;
  exposed();
}

// The compositor keeps what it was sent, but after a change of the window the whole picture is
// sent again at once, without waiting for a frame the compositor may not ask for until then,
// and SDL's surface is committed with it.
void WaylandShmPresenter::exposed() {
  if (parts_->frame != nullptr) wl_callback_destroy(parts_->frame);
  parts_->frame = nullptr;
  waitingForFrame_ = false;
  sendWhole_ = behind_ = windowChanged_ = true;
}

bool WaylandShmPresenter::refitDue() {
  parts_->dispatch();
  return parts_->scaleChanged || parts_->outputs->takeChange();
}

WaylandShmPresenter::Slot* WaylandShmPresenter::freeSlot() {
  for (Slot& slot : slots_)
    if (slot.buffer != nullptr && !slot.held) return &slot;
  return nullptr;
}

void WaylandShmPresenter::draw(const Screen* screen, const Damage& changed) {
  sent_ = false;
  if (mapping_ == nullptr) return;
  // A new scale is a new size of the buffers, as a resize is.
  if (refitDue()) fit();
  if (mapping_ == nullptr) return;
  // Gather what is to be sent, however long it waits.
  if (screen == nullptr) {
    behind_ = behind_ || !sentBlank_ || !blankPending_;
    blankPending_ = true;
    pending_.clear();
  } else {
    if (blankPending_ || sentBlank_) pending_.addWhole();
    blankPending_ = false;
    if (changed.whole()) {
      pending_.addWhole();
    } else {
      for (const PixelRect& rect : changed.rects()) pending_.add(rect);
    }
    behind_ = behind_ || !pending_.empty() || overlayChanged_;
  }
  if (!behind_ || waitingForFrame_) return;
  if (Slot* slot = freeSlot()) send(*slot, screen);
}

// Copies the picture's rectangle `part` (picture coordinates) from the buffer sent last.
void WaylandShmPresenter::copyFromLastSent(Slot& slot, const PixelRect& part) {
  const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(picture_.y + part.y) * width_ + picture_.x + part.x;
  const std::size_t bytes = static_cast<std::size_t>(part.width) * 4;
  for (int row = 0; row < part.height; ++row) {
    const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(row) * width_;
    std::memcpy(slot.pixels + at, lastSent_->pixels + at, bytes);
  }
}

void WaylandShmPresenter::damageOutput(const PixelRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  if (parts_->damageInBuffer) {
    wl_surface_damage_buffer(parts_->surface, rect.x, rect.y, rect.width, rect.height);
  } else {
    // Older compositors take damage in surface units: the rectangle is widened to whole ones.
    // (Only ever at a whole scale: a compositor this old has no viewports.)
    const int scale = scale_;
    const int x0 = rect.x / scale, y0 = rect.y / scale;
    const int x1 = (rect.x + rect.width + scale - 1) / scale, y1 = (rect.y + rect.height + scale - 1) / scale;
    wl_surface_damage(parts_->surface, x0, y0, x1 - x0, y1 - y0);
  }
}

void WaylandShmPresenter::send(Slot& slot, const Screen* screen) {
  const bool whole = sendWhole_ || sentBlank_ || screen == nullptr;
  if (screen == nullptr) {
    std::memset(slot.pixels, 0, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    for (Slot& each : slots_) each.current = false;
    sentBlank_ = true;
  } else {
    std::uint32_t* origin = slot.pixels + static_cast<std::ptrdiff_t>(picture_.y) * width_ + picture_.x;
    // The changes are scaled, copied and damaged as the console recorded them, each edge of an
    // outline on its own, so that the work follows the pixels that changed.
    // This buffer was last drawn some presents ago. What changed up to the last picture sent is
    // copied from that picture's buffer, which the compositor may be reading but which nothing
    // writes now; only what changed since is scaled.
    const bool copyStale = slot.current && !pending_.whole() && lastSent_ != nullptr && lastSent_ != &slot &&
                           lastSent_->current && !slot.stale.empty();
    if (copyStale) {
      for (const PixelRect& rect : slot.stale.rects()) copyFromLastSent(slot, scaler_.outputOf(rect));
      work_ = pending_;
    } else {
      work_ = slot.stale;
      if (!slot.current || pending_.whole()) {
        work_.addWhole();
      } else {
        for (const PixelRect& rect : pending_.rects()) work_.add(rect);
      }
    }
    buildPaletteLookup(screen->palette, lookup_);
    for (const PixelRect& rect : work_.rects()) scaler_.scaleRect(*screen, lookup_, origin, width_, rect);
    if (overlayLength_ > 0) drawOverlay(slot.pixels, width_, picture_, overlay());
    for (Slot& other : slots_) {
      if (&other == &slot) continue;
      if (pending_.whole()) {
        other.stale.addWhole();
      } else {
        for (const PixelRect& rect : pending_.rects()) other.stale.add(rect);
      }
    }
    slot.stale.clear();
    slot.current = true;
    sentBlank_ = false;
  }
  wl_surface_set_buffer_scale(parts_->surface, scale_);
  wl_surface_attach(parts_->surface, slot.buffer, 0, 0);
  // Only what differs from the picture the compositor shows is damaged.
  if (whole) {
    damageOutput({0, 0, width_, height_});
  } else {
    for (const PixelRect& rect : pending_.rects()) {
      const PixelRect done = scaler_.outputOf(rect);
      damageOutput({picture_.x + done.x, picture_.y + done.y, done.width, done.height});
    }
    if (overlayLength_ > 0) damageOutput(overlayBox(picture_));
  }
  static constexpr wl_callback_listener kFrameListener{frameDone};
  parts_->frame = wl_surface_frame(parts_->surface);
  wl_callback_add_listener(parts_->frame, &kFrameListener, this);
  if (whole) {
    // All of it is drawn and opaque: the compositor need not paint what lies beneath.
    wl_region* all = wl_compositor_create_region(parts_->compositor);
    wl_region_add(all, 0, 0, surfaceWidth_, surfaceHeight_);
    wl_surface_set_opaque_region(parts_->surface, all);
    wl_region_destroy(all);
  }
  wl_surface_commit(parts_->surface);
  // SDL's black buffer is sent with a picture, as nothing may be attached before the window is
  // shown; the small one once the window has been shown at its size. SDL's surface is committed
  // only when the window changed: its commit also shows the decorations libdecor drew anew for
  // the change, which wait for it.
  wl_buffer* black = parts_->placed && parts_->unit.buffer != nullptr ? parts_->unit.buffer : parts_->backing.buffer;
  if (window_ != nullptr && black != nullptr && black != parts_->attached) {
    wl_surface_attach(parts_->windowSurface, black, 0, 0);
    wl_surface_damage(parts_->windowSurface, 0, 0, INT32_MAX, INT32_MAX);
    parts_->attached = black;
    windowChanged_ = true;
  }
  if (windowChanged_ && window_ != nullptr) {
    wl_surface_commit(parts_->windowSurface);
    parts_->placed = parts_->placed || parts_->attached != nullptr;
    // The window-sized one is no longer needed once the small one is shown (freed, not made).
    if (parts_->attached != nullptr && parts_->attached == parts_->unit.buffer) makeBlack(parts_->backing, 0, 0);
  }
  windowChanged_ = false;
  wl_display_flush(parts_->display);
  slot.held = true;
  lastSent_ = &slot;
  waitingForFrame_ = true;
  sent_ = true;
  pending_.clear();
  sendWhole_ = overlayChanged_ = false;
  // Once the window is shown at its size, the small buffer goes in with the next picture, which
  // is sent even if nothing changes (a held picture).
  behind_ =
      window_ != nullptr && parts_->placed && parts_->unit.buffer != nullptr && parts_->attached != parts_->unit.buffer;
}

}  // namespace boxel
