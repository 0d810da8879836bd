#include "host/sdl/x11_shared_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace boxel::x11 {
namespace {

// Requests queued before send() sends them: a present's changed rectangles and the overlay's.
constexpr int kQueuedRequests = 80;
// Sends between two looks for what the server sent back (errors only: no events are asked for).
constexpr unsigned kSendsPerDrain = 256;

}  // namespace

// The pictures go to the server on a connection of their own, not SDL's: a client that writes a
// connection through XCB has it poll the socket before every write, one more system call per
// present. Here the requests are written straight to the socket, which XCB hands over once the
// buffer is set up; nothing else ever writes to this connection, so no other request can be
// cut into, and no sequence numbers need to be kept, since no answer is ever awaited on it.
// Closing the connection frees the drawing context and the server's hold on the segment.
struct SharedImage::Parts {
  xcb_connection_t* xcb = nullptr;
  int socket = -1;
  bool broken = false;  // the connection failed: nothing more is sent
  std::uint8_t shmOpcode = 0;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t segment = 0;
  XImage* image = nullptr;
  XShmSegmentInfo memory{};
  std::array<xcb_shm_put_image_request_t, kQueuedRequests> queued{};
  int count = 0;
  unsigned sends = 0;

  ~Parts() {
    if (xcb != nullptr) xcb_disconnect(xcb);
    if (image != nullptr) {
      image->data = nullptr;  // the pixels are the segment's, not Xlib's to free
      XDestroyImage(image);
    }
    if (memory.shmaddr != nullptr && memory.shmaddr != reinterpret_cast<char*>(-1)) shmdt(memory.shmaddr);
  }

  // XCB asks for the socket back only when it sends a request itself, which it never does here
  // once it is handed over; nothing is held back to be written.
  static void socketWanted(void* /*closure*/) {}

  // Writes all of `bytes` to the socket, waiting while the server's side is full; false when the
  // connection failed.
  bool write(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::send(socket, bytes, size, MSG_NOSIGNAL);
      if (written > 0) {
        bytes += written;
        size -= static_cast<std::size_t>(written);
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd writable{socket, POLLOUT, 0};
        if (::poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    return true;
  }

  // Reads and drops what the server sent (errors about requests for a window gone meanwhile),
  // so that it never piles up; false when the server closed the connection.
  bool drain() const {
    std::array<std::uint8_t, 4096> dropped{};
    for (;;) {
      const ssize_t got = ::recv(socket, dropped.data(), dropped.size(), MSG_DONTWAIT);
      if (got > 0) continue;
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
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

namespace {

// True when the request was carried out; waits for the server's answer.
bool succeeded(xcb_connection_t* xcb, xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(xcb, cookie);
  std::free(error);
  return error == nullptr;
}

}  // namespace

std::unique_ptr<SharedImage> SharedImage::create(X11Connection* connection, X11WindowId window, int width, int height) {
  if (width <= 0 || height <= 0 || XShmQueryExtension(connection) != True) return nullptr;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection, window, &attributes) == 0) return nullptr;
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF)
    return nullptr;
  auto parts = std::make_unique<Parts>();
  parts->window = static_cast<xcb_window_t>(window);
  parts->image = XShmCreateImage(connection, attributes.visual, 24, ZPixmap, nullptr, &parts->memory,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (parts->image == nullptr || parts->image->bits_per_pixel != 32) return nullptr;
  const auto bytes = static_cast<std::size_t>(parts->image->bytes_per_line) * static_cast<std::size_t>(height);
  parts->memory.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (parts->memory.shmid < 0) return nullptr;
  parts->memory.shmaddr = static_cast<char*>(shmat(parts->memory.shmid, nullptr, 0));
  parts->image->data = parts->memory.shmaddr;
  if (parts->memory.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(parts->memory.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  // The same server as SDL's connection, by the name that connection was opened with.
  parts->xcb = xcb_connect(DisplayString(connection), nullptr);
  const xcb_query_extension_reply_t* shm =
      xcb_connection_has_error(parts->xcb) == 0 ? xcb_get_extension_data(parts->xcb, &xcb_shm_id) : nullptr;
  bool attached = false;
  if (shm != nullptr && shm->present != 0) {
    parts->shmOpcode = shm->major_opcode;
    parts->segment = xcb_generate_id(parts->xcb);
    parts->gc = xcb_generate_id(parts->xcb);
    // A server on another machine cannot attach: the error comes back here, once.
    attached = succeeded(parts->xcb, xcb_shm_attach_checked(parts->xcb, parts->segment,
                                                            static_cast<std::uint32_t>(parts->memory.shmid), 1)) &&
               succeeded(parts->xcb, xcb_create_gc_checked(parts->xcb, parts->gc, parts->window, 0, nullptr));
  }
  // Marked for removal now: it goes once both sides have let go, even if the process dies.
  shmctl(parts->memory.shmid, IPC_RMID, nullptr);
  std::uint64_t sent = 0;
  if (!attached || xcb_take_socket(parts->xcb, &Parts::socketWanted, nullptr, 0, &sent) == 0) return nullptr;
  parts->socket = xcb_get_file_descriptor(parts->xcb);
  return std::unique_ptr<SharedImage>(new SharedImage(std::move(parts)));
}

void SharedImage::put(int x, int y, int width, int height) {
  Parts& parts = *parts_;
  if (parts.count == kQueuedRequests) send();
  const auto u16 = [](int value) { return static_cast<std::uint16_t>(value); };
  const auto s16 = [](int value) { return static_cast<std::int16_t>(value); };
  xcb_shm_put_image_request_t& request = parts.queued[static_cast<std::size_t>(parts.count++)];
  request = {};
  request.major_opcode = parts.shmOpcode;
  request.minor_opcode = XCB_SHM_PUT_IMAGE;
  request.length = sizeof(request) / 4;
  request.drawable = parts.window;
  request.gc = parts.gc;
  request.total_width = u16(width_);
  request.total_height = u16(height_);
  request.src_x = u16(x);
  request.src_y = u16(y);
  request.src_width = u16(width);
  request.src_height = u16(height);
  request.dst_x = s16(x);
  request.dst_y = s16(y);
  request.depth = 24;
  request.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
  request.send_event = 0;
  request.shmseg = parts.segment;
  request.offset = 0;
}

// One system call for all the queued requests.
void SharedImage::send() {
  Parts& parts = *parts_;
  const int count = parts.count;
  parts.count = 0;
  if (count == 0 || parts.broken) return;
  static_assert(sizeof(xcb_shm_put_image_request_t) == 40, "the request as it goes on the wire");
  parts.broken = !parts.write(reinterpret_cast<const std::uint8_t*>(parts.queued.data()),
                              static_cast<std::size_t>(count) * sizeof(xcb_shm_put_image_request_t));
  if (!parts.broken && ++parts.sends % kSendsPerDrain == 0) parts.broken = !parts.drain();
}

}  // namespace boxel::x11
