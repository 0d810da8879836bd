#pragma once
// Presents on the processor straight to a Wayland compositor: the picture is scaled into
// Boxel's own shared-memory buffers (wl_shm), which are attached in turn to a surface of
// Boxel's own laid over SDL's window surface. SDL's Wayland driver offers no pixel buffer of its own, and drawing
// through OpenGL on the processor would cost many times as much.
//
// Two buffers: one is drawn into while the compositor may still read the other, and a buffer
// the compositor holds (until its wl_buffer.release) is never drawn into. A picture is sent
// only when the compositor asked for the next one (a frame callback); changes made meanwhile
// wait, joined, for the next present. Each buffer remembers which parts of the screen changed
// since it was last drawn, so that only those are scaled again, and only the parts that differ
// from the picture sent last are damaged. Buffers are in device pixels (the window's size
// times the desktop's scale, fractional ones too), so the compositor never resamples them.
//
// Kept apart from the Wayland headers.

#include <array>
#include <cstdint>
#include <memory>

#include "host/picture/palette_lookup.h"
#include "host/picture/present_layout.h"
#include "host/picture/sharp_scaler.h"
#include "host/sdl/presenter.h"
#include "host/sdl/sdl_handles.h"

struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_surface;

namespace boxel {

struct BlackBuffer;

class WaylandShmPresenter final : public Presenter {
 public:
  static constexpr int kBuffers = 2;

  // A presenter for a window on Wayland, or nullptr when the window is not on Wayland or the
  // compositor offers no shared-memory buffers.
  static std::unique_ptr<WaylandShmPresenter> create(SDL_Window* window);

  // The size of a surface the picture covers: in surface units, and in device pixels as far as
  // its owner knows the desktop's scale.
  struct SurfaceSize {
    int width = 0, height = 0;
    int pixelWidth = 0, pixelHeight = 0;
  };
  // A presenter over `parent`, a surface of Boxel's own with its role (and its buffer, and its
  // commits) looked after by its owner, who calls resize() and then fit() when its size changes.
  static std::unique_ptr<WaylandShmPresenter> create(wl_display* display, wl_surface* parent, const SurfaceSize& size);
  void resize(const SurfaceSize& size) { given_ = size; }
  ~WaylandShmPresenter() override;
  WaylandShmPresenter(const WaylandShmPresenter&) = delete;
  WaylandShmPresenter& operator=(const WaylandShmPresenter&) = delete;

  void fit() override;
  void draw(const Screen* screen, const Damage& changed) override;
  void exposed() override;
  bool behind() const override { return behind_; }
  bool refitDue() override;
  bool sentPicture() const override { return sent_; }

  // The buffers' size in device pixels.
  int width() const { return width_; }
  int height() const { return height_; }

  struct Parts;

 private:
  struct Slot {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool held = false;     // the compositor holds it: not to be drawn into
    bool current = false;  // holds the picture of the last screen drawn (not a blank one)
    Damage stale;          // screen parts changed since it was drawn
  };

  WaylandShmPresenter(SDL_Window* window, std::unique_ptr<Parts> parts);
  static std::unique_ptr<WaylandShmPresenter> createOn(wl_display* display, wl_surface* parent, SDL_Window* window,
                                                       const SurfaceSize& size);
  void dropBuffers();
  void makeBlack(BlackBuffer& black, int width, int height);
  bool makeBuffers(int width, int height);
  Slot* freeSlot();
  void send(Slot& slot, const Screen* screen);
  void damageOutput(const PixelRect& rect);
  void copyFromLastSent(Slot& slot, const PixelRect& part);
  static void released(void* data, wl_buffer* buffer);
  static void frameDone(void* data, wl_callback* callback, std::uint32_t time);

  SDL_Window* window_;  // the SDL window drawn over, or null for a surface of Boxel's own
  SurfaceSize given_;   // that surface's size
  std::unique_ptr<Parts> parts_;
  std::array<Slot, kBuffers> slots_{};
  Slot* lastSent_ = nullptr;  // the buffer of the picture sent last
  void* mapping_ = nullptr;   // both buffers' pixels, one shared-memory file
  std::size_t mappingBytes_ = 0;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;                             // the buffer scale: device pixels per surface unit, or 1 under a viewport
  int surfaceWidth_ = 0, surfaceHeight_ = 0;  // in surface units
  PixelRect picture_;
  SharpScaler scaler_;
  PaletteLookup lookup_{};
  Damage pending_;                // changes of the screen since the picture last sent
  Damage work_;                   // what one buffer needs scaled: its stale parts and pending_
  bool blankPending_ = false;     // the screen to send is the blank text screen
  bool sentBlank_ = true;         // the picture sent last was the blank screen (or none yet)
  bool sendWhole_ = true;         // damage the whole buffer at the next send
  bool behind_ = false;           // holds a change that the compositor has not been sent
  bool waitingForFrame_ = false;  // a picture was sent and the compositor has not asked for the next
  bool windowChanged_ = true;     // SDL's surface has state to commit (the decorations' among it)
  bool sent_ = false;             // the last draw() sent a picture
};

}  // namespace boxel
