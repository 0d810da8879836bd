#include "host/sdl/x11_shared_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "host/picture/staging_ring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace boxel::x11 {
namespace {

// Requests queued before send() sends them: a present's changed rectangles and the overlay's.
constexpr int kQueuedRequests = 80;
// Sends between two looks for what the server sent back (errors, and the answers the staging
// segment's runs ask for), when no run needed them sooner.
constexpr unsigned kSendsPerDrain = 256;
// The staging segment: room for at least this many pixels, or an eighth of the picture for a
// larger one; a present's changes up to a quarter of it fit in one run. At 1920 x 1080 that is
// 1 MB, about fifteen refreshes of the drawing, whose largest presents (the four boxes at their
// biggest, erased and drawn) come to 60 000 pixels; a sixteenth sent a few a second through the
// window-sized buffer instead.
constexpr std::size_t kStagingPixels = std::size_t{128} * 1024;

// A segment attached here, and how big it is.
struct Segment {
  int id = -1;
  char* address = nullptr;
  std::size_t bytes = 0;
};

void release(Segment& segment) {
  if (segment.address != nullptr) shmdt(segment.address);
  if (segment.id >= 0) shmctl(segment.id, IPC_RMID, nullptr);
  segment = {};
}

// Makes and attaches a segment of `bytes`; an empty one when either fails.
Segment make(std::size_t bytes) {
  Segment made;
  made.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (made.id < 0) return {};
  void* address = shmat(made.id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    release(made);
    return {};
  }
  made.address = static_cast<char*>(address);
  made.bytes = bytes;
  return made;
}

// The same, with every page of it written once.
Segment makeTouched(std::size_t bytes) {
  Segment made = make(bytes);
  if (made.address == nullptr) return made;
  // A write to each page, each its own fault: one system call populating them all would hold
  // the process's memory map for its whole length, and the display's thread, which maps memory
  // as SDL starts, would wait for it.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t at = 0; at < bytes; at += page) static_cast<volatile char*>(made.address)[at] = 0;
  return made;
}

constexpr int kUnknownAnswer = -1;

// Whether a window manager announces itself on the root window, as windowManagerRunning() asks
// (two round trips on a connection of its own): 1 or 0, or kUnknownAnswer when the connection
// failed.
int askForWindowManager(xcb_connection_t* connection) {
  if (xcb_connection_has_error(connection) != 0) return kUnknownAnswer;
  static constexpr char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kCheck - 1, kCheck), nullptr);
  if (atom == nullptr) return kUnknownAnswer;
  const xcb_atom_t check = atom->atom;
  std::free(atom);
  if (check == XCB_ATOM_NONE) return 0;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_get_property_reply_t* property =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (property == nullptr) return kUnknownAnswer;
  const bool found =
      property->type == XCB_ATOM_WINDOW && property->format == 32 && xcb_get_property_value_length(property) == 4;
  std::free(property);
  return found ? 1 : 0;
}

// What is learned and made ahead. The worker says the size it makes as soon as it knows it; its
// segment is read only after joining it.
class Ahead {
 public:
  ~Ahead() { discard(); }
  void start() {
    if (worker_.joinable() || ready_.id >= 0) return;
    planned_ = kUnknown;
    managerSeen_ = kUnasked;
    done_ = abandoned_ = false;
    try {
      worker_ = std::thread([this] {
        // The default screen's size, from the server's greeting: no request, no round trip.
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        std::size_t bytes = 0;
        if (xcb_connection_has_error(connection_) == 0) {
          xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
          for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
          if (it.rem > 0) bytes = static_cast<std::size_t>(it.data->width_in_pixels) * it.data->height_in_pixels * 4;
        }
        planned_ = bytes;
        managerSeen_ = askForWindowManager(connection_);
        managerSeen_.notify_all();
        const Segment made = bytes > 0 ? makeTouched(bytes) : Segment{};
        const std::lock_guard lock(mutex_);
        ready_ = made;
        done_ = true;
        if (abandoned_) letGo();
      });
    } catch (const std::system_error&) {
      // No thread to spare: the window's buffer is made when it is needed, as without this.
      managerSeen_ = kUnknownAnswer;
    }
  }
  // The answer of windowManagerRunning() as the worker found it, once: kUnknownAnswer when no
  // worker asked, or it has been taken. Waits for the worker's answer.
  int takeManagerSeen() {
    managerSeen_.wait(kUnasked);
    return managerSeen_.exchange(kUnknownAnswer);
  }
  // The segment when it has `bytes`. One of another size is kept for a later call: a window
  // manager may show the window at its first size before it makes it full screen.
  Segment take(std::size_t bytes) {
    if (worker_.joinable() && planned_ != kUnknown && planned_ != bytes) return {};
    finish();
    Segment taken;
    if (ready_.bytes == bytes) std::swap(taken, ready_);
    return taken;
  }
  void discard() {
    finish();
    release(ready_);
    managerSeen_ = kUnknownAnswer;
  }
  // The same without waiting for the worker (the window draws elsewhere): it lets go of what
  // it made as it ends, if it has not ended yet.
  void abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    if (done_) letGo();
  }

 private:
  static constexpr std::size_t kUnknown = ~std::size_t{0};
  static constexpr int kUnasked = -2;
  // The worker's connection is closed only here, once the display's own connections are up: a
  // server whose last client leaves starts afresh, and while it does SDL could not connect.
  void finish() {
    if (worker_.joinable()) worker_.join();
    if (connection_ != nullptr) xcb_disconnect(connection_);
    connection_ = nullptr;
  }
  // Frees the segment and closes the connection; with mutex_ held once the worker is done.
  void letGo() {
    release(ready_);
    if (connection_ != nullptr) xcb_disconnect(connection_);
    connection_ = nullptr;
  }
  std::thread worker_;
  std::mutex mutex_;  // guards ready_, done_ and abandoned_ between the worker's end and abandon()
  bool done_ = false;
  bool abandoned_ = false;
  xcb_connection_t* connection_ = nullptr;
  std::atomic<std::size_t> planned_{kUnknown};
  std::atomic<int> managerSeen_{kUnknownAnswer};  // 0, 1, kUnasked while the worker asks
  Segment ready_;
};

Ahead ahead;

}  // namespace

void prepareAhead() { ahead.start(); }

void discardPrepared() { ahead.discard(); }

void abandonPrepared() { ahead.abandon(); }

std::optional<bool> windowManagerSeenAhead() {
  const int seen = ahead.takeManagerSeen();
  if (seen == kUnknownAnswer) return std::nullopt;
  return seen == 1;
}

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
  std::uint64_t sequence = 0;  // the number of the last request written on the connection
  // The staging segment, its id on the server and the runs the server still reads; none when
  // the server would not attach it.
  Segment staging;
  xcb_shm_seg_t stagingSegment = 0;
  std::optional<StagingRing> ring;
  std::uint8_t completionEvent = 0;      // the event that says a put asking for it was carried out
  int lastStaged = -1;                   // the queued request of the last rectangle put from the run, if still queued
  std::uint64_t lastStagedSequence = 0;  // its number; 0 while none was put from the run
  bool staged = false;                   // a run was claimed and put from since the last send()
  // What the server sent back, in its 32-byte units; a unit read in part waits here.
  std::array<std::uint8_t, 32> partial{};
  std::size_t partialBytes = 0;

  ~Parts() {
    if (xcb != nullptr) xcb_disconnect(xcb);
    release(staging);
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

  // Reads what the server sent, so that it never piles up: errors (about requests for a window
  // gone meanwhile) and the answers to puts that asked for one. Each carries the number of the
  // request it answers, which the server has carried out with all before it: the staging runs
  // read by those are free again. False when the server closed the connection.
  bool drain() {
    std::array<std::uint8_t, 4096> got{};
    for (;;) {
      const ssize_t size = ::recv(socket, got.data(), got.size(), MSG_DONTWAIT);
      if (size <= 0) return size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
      for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const std::size_t taken = std::min(partial.size() - partialBytes, static_cast<std::size_t>(size) - at);
        std::memcpy(partial.data() + partialBytes, got.data() + at, taken);
        partialBytes += taken;
        at += taken;
        if (partialBytes < partial.size()) break;
        partialBytes = 0;
        answered(partial.data());
      }
    }
  }

  // One 32-byte unit from the server: an error (type 0) or a completion carries at bytes 2 and
  // 3 the low 16 bits of the number of the request it answers.
  void answered(const std::uint8_t* unit) {
    const std::uint8_t type = unit[0] & 0x7F;
    if (!ring || (type != 0 && type != completionEvent)) return;
    std::uint16_t tag = 0;
    std::memcpy(&tag, unit + 2, sizeof tag);
    ring->readUpTo(tag);
  }

  // Writes the queued requests; `broken` once the connection failed.
  void writeQueued() {
    const int queuedCount = count;
    count = 0;
    lastStaged = -1;
    if (queuedCount == 0 || broken) return;
    static_assert(sizeof(xcb_shm_put_image_request_t) == 40, "the request as it goes on the wire");
    broken = !write(reinterpret_cast<const std::uint8_t*>(queued.data()),
                    static_cast<std::size_t>(queuedCount) * sizeof(xcb_shm_put_image_request_t));
  }

  // Queues a put of the width x height rectangle at (fromX, fromY) of the image of
  // totalWidth x totalHeight at `offset` in `from` for the window at x, y.
  xcb_shm_put_image_request_t& queue(xcb_shm_seg_t from, std::uint32_t offset, int totalWidth, int totalHeight,
                                     int fromX, int fromY, int x, int y, int width, int height) {
    if (count == kQueuedRequests) writeQueued();
    const auto u16 = [](int value) { return static_cast<std::uint16_t>(value); };
    const auto s16 = [](int value) { return static_cast<std::int16_t>(value); };
    xcb_shm_put_image_request_t& request = queued[static_cast<std::size_t>(count++)];
    ++sequence;
    request = {};
    request.major_opcode = shmOpcode;
    request.minor_opcode = XCB_SHM_PUT_IMAGE;
    request.length = sizeof(request) / 4;
    request.drawable = window;
    request.gc = gc;
    request.total_width = u16(totalWidth);
    request.total_height = u16(totalHeight);
    request.src_x = u16(fromX);
    request.src_y = u16(fromY);
    request.src_width = u16(width);
    request.src_height = u16(height);
    request.dst_x = s16(x);
    request.dst_y = s16(y);
    request.depth = 24;
    request.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
    request.send_event = 0;
    request.shmseg = from;
    request.offset = offset;
    return request;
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
  // The buffer made ahead when it has this size, else one made now.
  Segment segment = ahead.take(bytes);
  if (segment.id < 0) segment = make(bytes);
  if (segment.id < 0) return nullptr;
  parts->memory.shmid = segment.id;
  parts->memory.shmaddr = segment.address;
  parts->image->data = parts->memory.shmaddr;
  // The same server as SDL's connection, by the name that connection was opened with.
  parts->xcb = xcb_connect(DisplayString(connection), nullptr);
  const xcb_query_extension_reply_t* shm =
      xcb_connection_has_error(parts->xcb) == 0 ? xcb_get_extension_data(parts->xcb, &xcb_shm_id) : nullptr;
  bool attached = false;
  if (shm != nullptr && shm->present != 0) {
    parts->shmOpcode = shm->major_opcode;
    parts->completionEvent = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    parts->segment = xcb_generate_id(parts->xcb);
    parts->gc = xcb_generate_id(parts->xcb);
    // A server on another machine cannot attach: the error comes back here, once.
    attached = succeeded(parts->xcb, xcb_shm_attach_checked(parts->xcb, parts->segment,
                                                            static_cast<std::uint32_t>(parts->memory.shmid), 1)) &&
               succeeded(parts->xcb, xcb_create_gc_checked(parts->xcb, parts->gc, parts->window, 0, nullptr));
  }
  // Marked for removal now: it goes once both sides have let go, even if the process dies.
  shmctl(parts->memory.shmid, IPC_RMID, nullptr);
  if (attached) {
    // The staging segment, read only by the server. Its pages are not written ahead: they are
    // few, and each is first written as a run reaches it. Without it, all goes through the
    // picture buffer.
    const std::size_t stagingPixels =
        std::max(kStagingPixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 8);
    parts->staging = make(stagingPixels * 4);
    if (parts->staging.id >= 0) {
      parts->stagingSegment = xcb_generate_id(parts->xcb);
      if (succeeded(parts->xcb, xcb_shm_attach_checked(parts->xcb, parts->stagingSegment,
                                                       static_cast<std::uint32_t>(parts->staging.id), 1)))
        parts->ring.emplace(stagingPixels);
      shmctl(parts->staging.id, IPC_RMID, nullptr);
      parts->staging.id = -1;
    }
  }
  std::uint64_t sent = 0;
  if (!attached || xcb_take_socket(parts->xcb, &Parts::socketWanted, nullptr, 0, &sent) == 0) return nullptr;
  parts->sequence = sent;
  parts->socket = xcb_get_file_descriptor(parts->xcb);
  return std::unique_ptr<SharedImage>(new SharedImage(std::move(parts)));
}

void SharedImage::put(int x, int y, int width, int height) {
  parts_->queue(parts_->segment, 0, width_, height_, x, y, x, y, width, height);
}

std::uint32_t* SharedImage::stage(std::size_t pixels) {
  Parts& parts = *parts_;
  if (!parts.ring || parts.broken) return nullptr;
  // The run is claimed afresh for each present; what the server answered since the last look
  // is read only when the ring has no room without it.
  std::size_t at = parts.ring->claim(pixels);
  if (at == StagingRing::kNone && parts.ring->inFlight() > 0) {
    parts.broken = !parts.drain();
    at = parts.ring->claim(pixels);
  }
  parts.staged = at != StagingRing::kNone;
  parts.lastStagedSequence = 0;
  if (!parts.staged) return nullptr;
  return reinterpret_cast<std::uint32_t*>(parts.staging.address) + at;
}

void SharedImage::putStaged(const std::uint32_t* from, int x, int y, int width, int height) {
  Parts& parts = *parts_;
  const auto offset = static_cast<std::uint32_t>(reinterpret_cast<const char*>(from) - parts.staging.address);
  parts.queue(parts.stagingSegment, offset, width, height, 0, 0, x, y, width, height);
  parts.lastStaged = parts.count - 1;
  parts.lastStagedSequence = parts.sequence;
}

// One system call for all the queued requests.
void SharedImage::send() {
  Parts& parts = *parts_;
  if (parts.staged && parts.lastStagedSequence != 0) {
    // The run goes with the number of the last request that reads it; the server is asked to
    // answer that request now and then, which frees this run and all before it.
    const bool mark = parts.lastStaged >= 0 && parts.ring->markWanted();
    if (mark) parts.queued[static_cast<std::size_t>(parts.lastStaged)].send_event = 1;
    parts.ring->handOver(static_cast<std::uint16_t>(parts.lastStagedSequence), mark);
  }
  parts.staged = false;
  const bool wrote = parts.count > 0;
  parts.writeQueued();
  if (wrote && !parts.broken && ++parts.sends % kSendsPerDrain == 0) parts.broken = !parts.drain();
}

}  // namespace boxel::x11
