#pragma once
// Sleeping until the window system has something for the program, or a stop signal came: one
// poll of the connection SDL reads (an X server's, or a Wayland compositor's) and of the stop
// signals' wake-up descriptor. Nothing is dispatched here: on X what arrived stays on the
// connection for SDL's next pump; on Wayland it is read into its queues, where SDL's pump finds
// its own events, so the wait takes nothing away from SDL.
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

// True when events wait for SDL's pump on `display`: read already into SDL's queue, or (when
// `pollConnection`) arriving on the connection. What arrived is read here, each event into the
// queue it belongs to, so that a presenter's own events (on a queue of its own) never call for
// SDL's pump. Also true when the connection failed, for the pump to find. One poll at most.
bool eventsWaiting(wl_display* display, bool pollConnection);

// Sleeps until the compositor sends something for SDL's queue, `wakeFd` is readable, or the
// time runs out. Requests not yet sent are sent first, since the compositor may owe an answer
// to them. Events for other queues (a presenter's buffer releases and frame callbacks) are
// read into them on the way and do not end the sleep: they wait there for the presenter's next
// picture. True at once when events were read already and wait for SDL's dispatch; false when
// the time ran out with nothing for SDL.
bool waitForEvents(wl_display* display, int wakeFd, int timeoutMs);

}  // namespace wayland

}  // namespace boxel
