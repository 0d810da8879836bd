#include "host/sdl/event_wait.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <wayland-client-core.h>

namespace boxel {

namespace x11 {

bool eventsWaiting(void* display, bool pollConnection) {
  auto* connection = static_cast<Display*>(display);
  if (XQLength(connection) > 0) return true;
  if (!pollConnection) return false;
  pollfd readable{ConnectionNumber(connection), POLLIN, 0};
  return poll(&readable, 1, 0) > 0;
}

bool waitForEvents(void* display, int wakeFd, int timeoutMs) {
  auto* connection = static_cast<Display*>(display);
  if (XQLength(connection) > 0) return true;
  // Nothing is flushed here: flushing makes Xlib read the connection too, a few more system
  // calls; what SDL sends goes out with its own pumps and presents.
  pollfd readable[2] = {{ConnectionNumber(connection), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  return poll(readable, wakeFd >= 0 ? 2 : 1, timeoutMs) != 0;
}

}  // namespace x11

namespace wayland {

bool waitForEvents(void* display, int wakeFd, int timeoutMs) {
  auto* connection = static_cast<wl_display*>(display);
  // libwayland's rule for a reader beside another: announce the read, which fails while SDL's
  // queue holds events already read; then poll, and give the read up again, leaving the bytes
  // on the socket for SDL's pump.
  if (wl_display_prepare_read(connection) != 0) return true;
  wl_display_flush(connection);
  pollfd readable[2] = {{wl_display_get_fd(connection), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = poll(readable, wakeFd >= 0 ? 2 : 1, timeoutMs);
  wl_display_cancel_read(connection);
  return ready != 0;
}

}  // namespace wayland

}  // namespace boxel
