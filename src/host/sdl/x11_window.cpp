#include "host/sdl/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace boxel::x11 {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

ErrorHandler previousHandler = nullptr;
bool tolerating = false;
// Written by the error handler, which Xlib calls on whichever thread made the request.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> watchedGone{false};

int recordError(Display*, XErrorEvent* error) {
  const unsigned long watched = watchedWindow.load();
  const bool aboutWatched = watched != 0 && error->resourceid == watched;
  if (aboutWatched && (error->error_code == BadWindow || error->error_code == BadDrawable)) watchedGone = true;
  return 0;
}

std::string hexId(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

}  // namespace

WindowLookup findWindow(std::optional<unsigned long> id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {0, "no X display could be opened"};
  // Errors on this connection come only from the look-up below, which reports them itself.
  const ErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  WindowLookup found{id ? *id : DefaultRootWindow(display), {}};
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, found.window, &attributes) == 0)
    found.problem = "window " + hexId(found.window) + " does not exist on the display";
  else if (attributes.c_class != InputOutput)
    found.problem = "window " + hexId(found.window) + " takes input only and cannot be drawn in";
  XSync(display, False);
  XSetErrorHandler(before);
  XCloseDisplay(display);
  return found;
}

void tolerateErrors(unsigned long watched) {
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

bool isDestroyOf(const void* event, unsigned long window) {
  const auto* x = static_cast<const XEvent*>(event);
  return x->type == DestroyNotify && x->xdestroywindow.window == window;
}

void settle(void* display) { XSync(static_cast<Display*>(display), False); }

void selectWindowEvents(void* display, unsigned long window) {
  auto* connection = static_cast<Display*>(display);
  // Not the button presses: only one client may take those, and the owner usually does.
  XSelectInput(connection, window, StructureNotifyMask | ExposureMask);
  XFlush(connection);
}

bool windowManagerRunning() {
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
  const int status = XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && format == 32 && count == 1;
  if (data != nullptr) XFree(data);
  XCloseDisplay(connection);
  return found;
}

}  // namespace boxel::x11
