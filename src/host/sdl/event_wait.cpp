#include "host/sdl/event_wait.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>
#include <wayland-client-core.h>

#include <algorithm>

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

namespace {

// After a successful wl_display_prepare_read: reads what the socket holds into the queues it
// is for, then announces the next read. True when SDL's queue now holds events (the read is
// not announced then) or the connection failed.
bool readForSdl(wl_display* display) {
  if (wl_display_read_events(display) != 0) return true;
  return wl_display_prepare_read(display) != 0;
}

int elapsedMs(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - since.tv_sec) * 1000L + (now.tv_nsec - since.tv_nsec) / 1000000L);
}

}  // namespace

bool eventsWaiting(wl_display* display, bool pollConnection) {
  // libwayland's rule for a reader beside another: announce the read, which fails while SDL's
  // queue holds events already read.
  if (wl_display_prepare_read(display) != 0) return true;
  pollfd readable{wl_display_get_fd(display), POLLIN, 0};
  if (pollConnection && poll(&readable, 1, 0) > 0 && readForSdl(display)) return true;
  wl_display_cancel_read(display);
  return false;
}

bool waitForEvents(wl_display* display, int wakeFd, int timeoutMs) {
  if (wl_display_prepare_read(display) != 0) return true;
  wl_display_flush(display);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    const int left = timeoutMs < 0 ? -1 : std::max(timeoutMs - elapsedMs(start), 0);
    pollfd readable[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(readable, wakeFd >= 0 ? 2 : 1, left);
    // A stop signal, a signal's interruption, or the time run out: the read is given up.
    if (ready <= 0 || readable[1].revents != 0) {
      wl_display_cancel_read(display);
      return ready != 0;
    }
    // The compositor sent something: for SDL (input, the window's state), or only for another
    // queue, the presenter's, which needs no wake-up (read in, the read announced again).
    if (readForSdl(display)) return true;
    if (left == 0) {
      wl_display_cancel_read(display);
      return false;
    }
  }
}

}  // namespace wayland

}  // namespace boxel
