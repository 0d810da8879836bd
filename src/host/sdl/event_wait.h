#pragma once
// Sleeping until the window system has something for the program, or a stop signal came: one
// poll of the connection SDL reads (an X server's, or a Wayland compositor's) and of the stop
// signals' wake-up descriptor. Nothing is read or dispatched here: what arrived stays on the
// connection for SDL's next pump, so the wait takes nothing away from SDL.
//
// Kept apart from the X and Wayland headers, whose names clash with other code.

#include "host/sdl/window_system.h"

namespace boxel {

namespace x11 {

// True when events wait on `display`: read already, or (when `pollConnection`)
// on the connection. One poll of the connection at most.
bool eventsWaiting(X11Connection* display, bool pollConnection);

// Sleeps until `display` or `wakeFd` (when not -1) has something to read, or
// timeoutMs milliseconds have passed (never, for a negative timeout); a signal ends the sleep
// early. Reads and sends nothing. False when the time ran out with nothing to read.
bool waitForEvents(X11Connection* display, int wakeFd, int timeoutMs);

}  // namespace x11

namespace wayland {

// The same for a compositor connection: sleeps until the compositor sends
// something or `wakeFd` is readable, or the time runs out. Requests not yet sent are sent first,
// since the compositor may owe an answer to them. True at once when events were read already and
// wait for SDL's dispatch.
bool waitForEvents(wl_display* display, int wakeFd, int timeoutMs);

}  // namespace wayland

}  // namespace boxel
