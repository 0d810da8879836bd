#pragma once
// A picture buffer shared with the X server (the MIT-SHM extension): the processor presenter
// scales into it and hands the server rectangles of it with no copy and no round trip. SDL's
// own window buffer waits for the server after every update, which costs a round trip per
// present; here the requests are only sent. A request the server has not yet carried out when
// the buffer is drawn into again shows the newer pixels, and every rectangle drawn into is sent
// again after it, so what the window ends up showing is always the buffer's content.
//
// Beside the window-sized buffer there is a small staging segment for a present's changed
// rectangles, each packed row after row (its own width the row pitch): an outline's enlarged
// edge, a column a few pixels wide and hundreds of rows tall, is then a few kilobytes in a row
// instead of a cache line in each of hundreds of rows of an 8 MB picture, and the segment stays
// small enough to stay in the processor's cache. A run of it is written again only once the
// server has said it carried out the requests that read it (StagingRing).
//
// Kept apart from the X headers, whose macros clash with other code.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/sdl/window_system.h"

namespace boxel::x11 {

// A full-screen window's buffer takes long to make: every page of fresh memory costs its first
// write, about 10 ms for 1920 x 1080 on a virtual machine. So it is made ahead, on a thread of
// its own, while SDL starts and the window is made: prepareAhead() starts that for a buffer the
// size of the default screen, and SharedImage::create takes it for a window buffer of that
// size; discardPrepared() frees it when no window took it. The same thread asks whether a window
// manager runs, which the full-screen window's placement needs. Called from the display's
// thread.
void prepareAhead();
void discardPrepared();
// The same for a window that draws otherwise (on the graphics processor), without waiting.
void abandonPrepared();
// Whether a window manager runs, as windowManagerRunning() would say, asked on that thread's
// connection meanwhile; once, and nothing when nothing was asked.
std::optional<bool> windowManagerSeenAhead();

class SharedImage {
 public:
  // A width x height buffer for `window` on `connection`, or nullptr when the server
  // offers no shared memory or the window's pixels are not 32-bit 0xRRGGBB.
  static std::unique_ptr<SharedImage> create(X11Connection* connection, X11WindowId window, int width, int height);
  ~SharedImage();
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  std::uint32_t* pixels() const { return pixels_; }
  int pitchPixels() const { return pitchPixels_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Queues the rectangle for the window at the same place; send() sends all queued at once.
  void put(int x, int y, int width, int height);
  void send();

  // A run of `pixels` in the staging segment, free to write until the next send(), or nullptr
  // when there is none (the server has not yet read enough of it, the run would be too long,
  // or the server gave no staging segment): then the picture buffer is the one to draw in.
  std::uint32_t* stage(std::size_t pixels);
  // Queues the width x height rectangle packed at `from` (within the run stage() gave) for the
  // window at x, y.
  void putStaged(const std::uint32_t* from, int x, int y, int width, int height);

 private:
  struct Parts;
  explicit SharedImage(std::unique_ptr<Parts> parts);

  std::unique_ptr<Parts> parts_;
  std::uint32_t* pixels_ = nullptr;
  int pitchPixels_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace boxel::x11
