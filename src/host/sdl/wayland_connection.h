#pragma once
// The state of SDL's connection to a Wayland compositor, as far as Boxel needs it: whether it
// was lost, where libwayland's own messages go, and whether windows can have decorations.
//
// Kept apart from the Wayland headers.

struct wl_display;

namespace boxel::wayland {

// True once the connection has failed: the compositor went away or ended it
// for an error. Nothing can be drawn or read any more.
bool connectionLost(wl_display* display);

// True when the compositor that WAYLAND_DISPLAY names takes a new connection (made and closed
// here): it still runs, and only cut this client off.
bool compositorAnswers();

// Waits until the compositor has answered everything sent on the connection, and lets SDL handle what it sent
// meanwhile, as SDL's pump would: so that the window's new state (a configure after a change to or from full screen) is
// known before the next picture.
void settle(wl_display* display);

// True when libdecor, which SDL loads to draw the window's title bar and borders where the
// compositor draws none (as Weston), finds a plugin that can draw them.
bool decorationPluginInstalled();

// Keeps libwayland's messages off standard error: a lost connection is reported by Boxel once,
// in its own words. Call before the connection is made.
void quietLibraryMessages();

}  // namespace boxel::wayland
