#include "host/sdl/x11_shared_image.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace boxel::x11 {
namespace {

std::atomic<bool> attachFailed{false};

int noteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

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

// Makes a segment of `bytes` and writes to every page of it once.
Segment makeTouched(std::size_t bytes) {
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
  Segment segment = ahead.take(bytes);
  if (segment.id < 0) {
    segment.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.id < 0) return nullptr;
    void* address = shmat(segment.id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(segment.id, IPC_RMID, nullptr);
      return nullptr;
    }
    segment.address = static_cast<char*>(address);
  }
  parts->segment.shmid = segment.id;
  parts->segment.shmaddr = segment.address;
  parts->image->data = parts->segment.shmaddr;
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
