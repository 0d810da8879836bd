#include "host/sdl/x11_shared_image.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <atomic>

namespace boxel::x11 {
namespace {

std::atomic<bool> attachFailed{false};

int noteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

}  // namespace

struct SharedImage::Parts {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  xcb_connection_t* xcb = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;

  ~Parts() {
    if (attached) XShmDetach(display, &segment);
    if (image != nullptr) {
      image->data = nullptr;  // the pixels are the segment's, not Xlib's to free
      XDestroyImage(image);
    }
    if (segment.shmaddr != nullptr && segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
    if (gc != nullptr) XFreeGC(display, gc);
    if (display != nullptr) XFlush(display);
  }
};

SharedImage::SharedImage(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {
  XImage* image = parts_->image;
  pixels_ = reinterpret_cast<std::uint32_t*>(image->data);
  pitchPixels_ = image->bytes_per_line / 4;
  width_ = image->width;
  height_ = image->height;
}

SharedImage::~SharedImage() = default;

std::unique_ptr<SharedImage> SharedImage::create(X11Connection* connection, X11WindowId window, int width, int height) {
  if (width <= 0 || height <= 0 || XShmQueryExtension(connection) != True) return nullptr;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection, window, &attributes) == 0) return nullptr;
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF)
    return nullptr;
  auto parts = std::make_unique<Parts>();
  parts->display = connection;
  parts->window = window;
  parts->image = XShmCreateImage(connection, attributes.visual, 24, ZPixmap, nullptr, &parts->segment,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (parts->image == nullptr || parts->image->bits_per_pixel != 32) return nullptr;
  const auto bytes = static_cast<std::size_t>(parts->image->bytes_per_line) * static_cast<std::size_t>(height);
  parts->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (parts->segment.shmid < 0) return nullptr;
  parts->segment.shmaddr = static_cast<char*>(shmat(parts->segment.shmid, nullptr, 0));
  parts->image->data = parts->segment.shmaddr;
  if (parts->segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(parts->segment.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  parts->segment.readOnly = True;
  parts->gc = XCreateGC(connection, window, 0, nullptr);
  parts->xcb = XGetXCBConnection(connection);
  if (parts->gc == nullptr || parts->xcb == nullptr) return nullptr;
  // A server on another machine cannot attach: the error is awaited here, once, so that it
  // does not reach Xlib's default handler, which would end the process. The wait also sees
  // the drawing context made before any picture is sent past Xlib.
  attachFailed = false;
  XSync(connection, False);
  const auto before = XSetErrorHandler(noteAttachError);
  const bool sent = XShmAttach(connection, &parts->segment) == True;
  XSync(connection, False);
  XSetErrorHandler(before);
  // Marked for removal now: it goes once both sides have let go, even if the process dies.
  shmctl(parts->segment.shmid, IPC_RMID, nullptr);
  if (!sent || attachFailed) return nullptr;
  parts->attached = true;
  return std::unique_ptr<SharedImage>(new SharedImage(std::move(parts)));
}

// Sent through the connection's XCB side: Xlib's flush would also read the connection, a
// few more system calls per present; XCB's only writes.
void SharedImage::put(int x, int y, int width, int height) {
  const auto u16 = [](int value) { return static_cast<std::uint16_t>(value); };
  const auto s16 = [](int value) { return static_cast<std::int16_t>(value); };
  xcb_shm_put_image(parts_->xcb, static_cast<xcb_drawable_t>(parts_->window),
                    static_cast<xcb_gcontext_t>(XGContextFromGC(parts_->gc)), u16(width_), u16(height_), u16(x), u16(y),
                    u16(width), u16(height), s16(x), s16(y), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                    static_cast<xcb_shm_seg_t>(parts_->segment.shmseg), 0);
}

void SharedImage::send() { xcb_flush(parts_->xcb); }

}  // namespace boxel::x11
