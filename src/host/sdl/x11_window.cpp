/*
 * Helpers for the X11 side of a window: looking a window up and checking it on a connection of its
 * own, swallowing X errors while noting those that say a watched window is gone, turning a lost
 * connection into a call to the program's own handler, and asking the window manager for frame
 * extents and whether it runs. The error state (the saved handler, the tolerating flag, the
 * watched id and its gone flag) is shared by tolerateErrors, stopToleratingErrors, recordError and
 * watchedWindowGone. tolerateErrors and stopToleratingErrors must pair so the saved handler gets
 * put back.
 */
#include "host/sdl/x11_window.h"

#include "host/sdl/x11_shared_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace boxel::x11 {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// The handler found by the first tolerateErrors call, put back by stopToleratingErrors;
// `tolerating` keeps a second call from saving recordError itself as the one to restore.
ErrorHandler previousHandler = nullptr;
bool tolerating = false;
// Written by the error handler, which Xlib calls on whichever thread made the request.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> watchedGone{false};

// Returns 0 for every error, so Xlib goes on. Only BadWindow or BadDrawable naming the watched id
// mark it gone; a watched id of 0, as stopToleratingErrors leaves, never matches.
int recordError(Display*, XErrorEvent* error) {
  const unsigned long watched = watchedWindow.load();
  const bool aboutWatched = watched != 0 && error->resourceid == watched;
  if (aboutWatched && (error->error_code == BadWindow || error->error_code == BadDrawable)) watchedGone = true;
  return 0;
}

void (*connectionLost)(bool, const char*) = nullptr;

int reportLostConnection(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : "";
  // A server that still takes a connection has only cut this client off.
  Display* probe = XOpenDisplay(name);
  const bool answers = probe != nullptr;
  if (probe != nullptr) XCloseDisplay(probe);
  // A display name too long for the buffer is cut short by snprintf rather than overflowing.
  char detail[256];
  std::snprintf(detail, sizeof detail, "the connection to X display %s was lost", name);
  connectionLost(answers, detail);
  return 0;  // not reached: the program has ended
}

// Window ids in messages read as hex, 0x1e00003 for 31457283.
std::string hexId(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

}  // namespace

WindowLookup findWindow(std::optional<X11WindowId> id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {0, "no X display could be opened"};
  // Errors on this connection come only from the look-up below, which reports them itself.
  const ErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // With no id given, the root window is checked, which always exists and takes output.
  WindowLookup found{id ? *id : DefaultRootWindow(display), {}};
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, found.window, &attributes) == 0)
    found.problem = "window " + hexId(found.window) + " does not exist on the display";
  else if (attributes.c_class != InputOutput)
    found.problem = "window " + hexId(found.window) + " takes input only and cannot be drawn in";
  // Syncing before the handler is put back lets any error still due from the look-up reach the
  // silent handler rather than the one before it.
  XSync(display, False);
  XSetErrorHandler(before);
  XCloseDisplay(display);
  return found;
}

void tolerateErrors(X11WindowId watched) {
  // The gone flag is cleared before the new id is stored; later calls only change the id, since
  // the handler is already in place.
  watchedGone = false;
  watchedWindow = watched;
  if (tolerating) return;
  previousHandler = XSetErrorHandler(recordError);
  tolerating = true;
}

void stopToleratingErrors() {
  if (!tolerating) return;
  XSetErrorHandler(previousHandler);
  previousHandler = nullptr;
  tolerating = false;
  watchedWindow = 0;
}

bool watchedWindowGone() { return watchedGone.load(); }

void onConnectionLost(void (*lost)(bool serverAnswers, const char* detail)) {
  // A null callback is ignored, leaving whatever I/O error handler was there.
  if (lost == nullptr) return;
  connectionLost = lost;
  XSetIOErrorHandler(reportLostConnection);
}

bool isDestroyOf(const X11Event& event, X11WindowId window) {
  return event.type == DestroyNotify && event.xdestroywindow.window == window;
}

void settle(X11Connection* display) { XSync(display, False); }

void selectWindowEvents(X11Connection* display, X11WindowId window) {
  // Not the button presses: only one client may take those, and the owner usually does.
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);
  XFlush(display);
}

namespace {

// The property `name` of `window` as 32-bit items of `type`, or empty.
std::vector<long> windowProperty(Display* display, Window window, const char* name, Atom type) {
  // Only an atom that already exists is looked up: if none does, no client can have set the
  // property, and none is created.
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return {};
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  // At most 1024 items are read; a longer property is cut there.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    // With 64-bit longs each 32-bit item takes a whole long, so the items are copied long by long.
    const long* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

}  // namespace

std::optional<FrameExtents> requestFrameExtents(X11Connection* connection, X11WindowId window, int timeoutMs) {
  const Window root = DefaultRootWindow(connection);
  const Atom request = XInternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS", True);
  if (request == None) return std::nullopt;
  const std::vector<long> supported = windowProperty(connection, root, "_NET_SUPPORTED", XA_ATOM);
  // A manager that does not list the request in _NET_SUPPORTED would never answer, so no wait is
  // spent on it.
  if (std::find(supported.begin(), supported.end(), static_cast<long>(request)) == supported.end()) return std::nullopt;
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = request;
  message.xclient.format = 32;
  // Sent to the root window with the redirect masks, which is how a client message reaches the
  // window manager.
  XSendEvent(connection, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(connection);
  // The window manager answers by setting the window's _NET_FRAME_EXTENTS (left, right, top,
  // bottom); it is looked for every few milliseconds.
  constexpr int kLookEveryMs = 2;
  // With a timeout of 10 ms the property is looked at 6 times (0, 2 ... 10); a negative timeout
  // looks no time at all.
  for (int waited = 0; waited <= timeoutMs; waited += kLookEveryMs) {
    const std::vector<long> extents = windowProperty(connection, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4) {
      return FrameExtents{static_cast<int>(extents[0]), static_cast<int>(extents[1]), static_cast<int>(extents[2]),
                          static_cast<int>(extents[3])};
    }
    poll(nullptr, 0, kLookEveryMs);
  }
  return std::nullopt;
}

void placeUnmappedWindow(X11Connection* connection, X11WindowId window, int x, int y, int width, int height) {
  // The normal hints carry the place too, for managers that read it from there.
  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    long supplied = 0;
    // The hints already set are read first, so setting the place and size keeps the rest of them.
    XGetWMNormalHints(connection, window, hints, &supplied);
    hints->flags |= USPosition | USSize;
    hints->x = x;
    hints->y = y;
    hints->width = width;
    hints->height = height;
    XSetWMNormalHints(connection, window, hints);
    XFree(hints);
  }
  // Width and height must be positive: a negative one would turn into a huge unsigned size.
  XMoveResizeWindow(connection, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(connection);
}

bool windowManagerRunning() {
  // The answer found on the preparing thread is used when there is one; otherwise a connection is
  // opened here.
  if (const std::optional<bool> seen = windowManagerSeenAhead()) return *seen;
  Display* connection = XOpenDisplay(nullptr);
  if (connection == nullptr) return false;
  const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    XCloseDisplay(connection);
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  // Only the property's presence as one window id counts; the child window it names is not
  // checked.
  const bool found = status == Success && type == XA_WINDOW && format == 32 && count == 1;
  if (data != nullptr) XFree(data);
  XCloseDisplay(connection);
  return found;
}

}  // namespace boxel::x11
