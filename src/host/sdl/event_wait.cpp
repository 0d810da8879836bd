#include "host/sdl/event_wait.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <wayland-client-core.h>

namespace boxel {

namespace x11 {

bool eventsWaiting(X11Connection* display, bool pollConnection) {
  if (XQLength(display) > 0) return true;
  if (!pollConnection) return false;
  pollfd readable{ConnectionNumber(display), POLLIN, 0};
  return poll(&readable, 1, 0) > 0;
}

bool waitForEvents(X11Connection* display, int wakeFd, int timeoutMs) {
  if (XQLength(display) > 0) return true;
  // Nothing is flushed here: flushing makes Xlib read the connection too, a few more system
  // calls; what SDL sends goes out with its own pumps and presents.
  pollfd readable[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  return poll(readable, wakeFd >= 0 ? 2 : 1, timeoutMs) != 0;
}

}  // namespace x11

namespace wayland {

bool waitForEvents(wl_display* display, int wakeFd, int timeoutMs) {
  // libwayland's rule for a reader beside another: announce the read, which fails while SDL's
  // queue holds events already read; then poll, and give the read up again, leaving the bytes
  // on the socket for SDL's pump.
  if (wl_display_prepare_read(display) != 0) return true;
  wl_display_flush(display);
  pollfd readable[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = poll(readable, wakeFd >= 0 ? 2 : 1, timeoutMs);
  wl_display_cancel_read(display);
  return ready != 0;
}

}  // namespace wayland

}  // namespace boxel
