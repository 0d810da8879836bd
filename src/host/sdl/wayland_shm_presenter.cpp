#include "host/sdl/wayland_shm_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace boxel {

// The Wayland objects: a queue of Boxel's own, so that the buffers' releases and the frame
// callbacks are dispatched here and never by SDL's pump, and the surface as seen through it.
struct WaylandShmPresenter::Parts {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;          // SDL's
  wl_event_queue* queue = nullptr;
  wl_surface* surfaceOnQueue = nullptr;   // a wrapper of SDL's surface whose replies come to queue
  wl_shm* shm = nullptr;
  wl_callback* frame = nullptr;           // the frame callback awaited, if any
  bool damageInBuffer = false;            // the surface takes damage in buffer pixels

  ~Parts() {
    if (frame != nullptr) wl_callback_destroy(frame);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (surfaceOnQueue != nullptr) wl_proxy_wrapper_destroy(surfaceOnQueue);
    if (display != nullptr) wl_display_flush(display);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }

  void dispatch() const { wl_display_dispatch_queue_pending(display, queue); }
};

namespace {

void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* shm = static_cast<wl_shm**>(data);
  if (*shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
    *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void withdrawn(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{announced, withdrawn};

}  // namespace

std::unique_ptr<WaylandShmPresenter> WaylandShmPresenter::create(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  auto parts = std::make_unique<Parts>();
  parts->display = info.info.wl.display;
  parts->surface = info.info.wl.surface;
  if (parts->display == nullptr || parts->surface == nullptr) return nullptr;
  parts->queue = wl_display_create_queue(parts->display);
  if (parts->queue == nullptr) return nullptr;
  parts->surfaceOnQueue = static_cast<wl_surface*>(wl_proxy_create_wrapper(parts->surface));
  if (parts->surfaceOnQueue == nullptr) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(parts->surfaceOnQueue), parts->queue);
  parts->damageInBuffer =
      wl_proxy_get_version(reinterpret_cast<wl_proxy*>(parts->surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;

  // The compositor's shared memory, bound through a registry of this queue's own.
  auto* displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(parts->display));
  if (displayOnQueue == nullptr) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue), parts->queue);
  wl_registry* registry = wl_display_get_registry(displayOnQueue);
  wl_proxy_wrapper_destroy(displayOnQueue);
  if (registry == nullptr) return nullptr;
  wl_registry_add_listener(registry, &kRegistryListener, &parts->shm);
  wl_display_roundtrip_queue(parts->display, parts->queue);
  wl_registry_destroy(registry);
  if (parts->shm == nullptr) return nullptr;

  std::unique_ptr<WaylandShmPresenter> presenter(new WaylandShmPresenter(window, std::move(parts)));
  presenter->fit();
  if (presenter->mapping_ == nullptr) return nullptr;
  return presenter;
}

WaylandShmPresenter::WaylandShmPresenter(SDL_Window* window, std::unique_ptr<Parts> parts)
    : window_(window), parts_(std::move(parts)) {
  // Room for the largest picture the display can show, so that resizing allocates nothing more.
  SDL_DisplayMode desktop;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) scaler_.reserve(desktop.w, desktop.h);
}

WaylandShmPresenter::~WaylandShmPresenter() { dropBuffers(); }

void WaylandShmPresenter::dropBuffers() {
  for (Slot& slot : slots_) {
    if (slot.buffer != nullptr) wl_buffer_destroy(static_cast<wl_buffer*>(slot.buffer));
    slot = Slot{};
  }
  if (mapping_ != nullptr) munmap(mapping_, mappingBytes_);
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
  const int fd = memfd_create("boxel-picture", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(total)) != 0) {
    close(fd);
    return false;
  }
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

void WaylandShmPresenter::released(void* data, wl_buffer*) { static_cast<Slot*>(data)->held = false; }

void WaylandShmPresenter::frameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* presenter = static_cast<WaylandShmPresenter*>(data);
  wl_callback_destroy(callback);
  presenter->parts_->frame = nullptr;
  presenter->waitingForFrame_ = false;
}

// The buffers take the window's size in device pixels; a new size makes new buffers (which
// start black), and everything is sent again.
void WaylandShmPresenter::fit() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (width != width_ || height != height_ || mapping_ == nullptr) {
    dropBuffers();
    if (!makeBuffers(width, height)) return;
  }
  picture_ = pictureRect(width_, height_);
  scaler_.setSize(picture_.width, picture_.height);
  for (Slot& slot : slots_) slot.current = false;
  exposed();
}

// The compositor keeps what it was sent, but after a change of the window the whole picture is
// sent again at once, without waiting for a frame the compositor may not ask for until then.
void WaylandShmPresenter::exposed() {
  if (parts_->frame != nullptr) wl_callback_destroy(parts_->frame);
  parts_->frame = nullptr;
  waitingForFrame_ = false;
  sendWhole_ = behind_ = true;
}

bool WaylandShmPresenter::canCatchUp() {
  if (!behind_) return false;
  parts_->dispatch();
  return !waitingForFrame_ && std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.held; });
}

WaylandShmPresenter::Slot* WaylandShmPresenter::freeSlot() {
  for (Slot& slot : slots_)
    if (slot.buffer != nullptr && !slot.held) return &slot;
  return nullptr;
}

void WaylandShmPresenter::draw(const Screen* screen, const Damage& changed) {
  if (mapping_ == nullptr) return;
  parts_->dispatch();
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
      for (const DamageRect& rect : changed.rects()) pending_.add(rect);
    }
    behind_ = behind_ || !pending_.empty() || overlayChanged_;
  }
  if (!behind_ || waitingForFrame_) return;
  if (Slot* slot = freeSlot()) send(*slot, screen);
}

void WaylandShmPresenter::damageOutput(const PixelRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  if (parts_->damageInBuffer) {
    wl_surface_damage_buffer(parts_->surfaceOnQueue, rect.x, rect.y, rect.width, rect.height);
  } else {
    // Older compositors take damage in surface units: the rectangle is widened to whole ones.
    int pointsWide = 0, pointsHigh = 0;
    SDL_GetWindowSize(window_, &pointsWide, &pointsHigh);
    const int scale = std::max(pointsWide > 0 ? width_ / pointsWide : 1, 1);
    const int x0 = rect.x / scale, y0 = rect.y / scale;
    const int x1 = (rect.x + rect.width + scale - 1) / scale, y1 = (rect.y + rect.height + scale - 1) / scale;
    wl_surface_damage(parts_->surfaceOnQueue, x0, y0, x1 - x0, y1 - y0);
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
    pending_.reduceTo(kMostRects);
    // This buffer was last drawn some presents ago: it needs what changed since then too.
    work_ = slot.stale;
    if (!slot.current || pending_.whole()) {
      work_.addWhole();
    } else {
      for (const DamageRect& rect : pending_.rects()) work_.add(rect);
    }
    work_.reduceTo(kMostRects);
    buildPaletteLookup(screen->palette, lookup_);
    for (const DamageRect& rect : work_.rects()) scaler_.scaleRect(*screen, lookup_, origin, width_, rect);
    if (overlayLength_ > 0) drawOverlay(slot.pixels, width_, picture_, overlay());
    for (Slot& other : slots_) {
      if (&other == &slot) continue;
      if (pending_.whole()) {
        other.stale.addWhole();
      } else {
        for (const DamageRect& rect : pending_.rects()) other.stale.add(rect);
      }
    }
    slot.stale.clear();
    slot.current = true;
    sentBlank_ = false;
  }
  wl_surface_attach(parts_->surfaceOnQueue, static_cast<wl_buffer*>(slot.buffer), 0, 0);
  // Only what differs from the picture the compositor shows is damaged.
  if (whole) {
    damageOutput({0, 0, width_, height_});
  } else {
    for (const DamageRect& rect : pending_.rects()) {
      const PixelRect done = scaler_.outputOf(rect);
      damageOutput({picture_.x + done.x, picture_.y + done.y, done.width, done.height});
    }
    if (overlayLength_ > 0) damageOutput(overlayBox(picture_));
  }
  static constexpr wl_callback_listener kFrameListener{frameDone};
  parts_->frame = wl_surface_frame(parts_->surfaceOnQueue);
  wl_callback_add_listener(parts_->frame, &kFrameListener, this);
  wl_surface_commit(parts_->surfaceOnQueue);
  wl_display_flush(parts_->display);
  slot.held = true;
  waitingForFrame_ = true;
  pending_.clear();
  behind_ = sendWhole_ = overlayChanged_ = false;
}

}  // namespace boxel
